/*
 * Drives python-dbusmock's bluez5 template on the private system bus. The constructor starts the
 * template, loads the phone fixture with the phone's UUIDs, and adds adapter hci0. Most helpers
 * then make one call on the fixture's own test interface, passing object paths as D-Bus object
 * paths. They turn the reply's first argument back into standard containers. Property reads and
 * writes go through the standard properties interface instead, and stop ends the mock process.
 */
#include "platform/FakeBlueZ.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "Platform/linux/DBusNames.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"

namespace Velmorand::test {

namespace {

const QString testInterface = QStringLiteral("com.velmorand.TestPhone");

// The fixture receives each UUID as lowercase text.
QString lower(const VelmorandCore::Uuid& uuid) { return QString::fromStdString(uuid.text()).toLower(); }

// Wrapping the path as a QDBusObjectPath makes it travel with D-Bus type 'o' rather than as a
// string.
QVariant path(const QString& text) { return QVariant::fromValue(QDBusObjectPath(text)); }

// Copies the bytes into a QByteArray so they travel as a D-Bus byte array.
QByteArray bytes(const std::vector<std::uint8_t>& value) {
    return {reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())};
}

}  // namespace

FakeBlueZ::FakeBlueZ(PrivateBus& bus) : bus_(bus) {
    // Without a bus, or when the mock fails to start, nothing else is set up and pid_ stays empty.
    if (bus_.unavailable()) return;
    pid_ = bus_.startMock({"--system", "--template", "bluez5"}, bluez::service);
    if (!pid_) return;
    using namespace VelmorandCore::VelmorandBLE;
    // Loads the fixture template into the running mock and hands it the service, presence and
    // write UUIDs it builds each phone with.
    bus_.call(bluez::service, "/", "org.freedesktop.DBus.Mock", "AddTemplate",
              {QStringLiteral(VELMORAND_FIXTURES "/bluez_phone.py"), QVariantMap{{"service", lower(serviceUUID())},
                                                                                 {"presence", lower(presenceUUID())},
                                                                                 {"write", lower(writeUUID())}}});
    // The adapter is named "hci0", which matches the adapter path /org/bluez/hci0 used by the
    // helpers below.
    bus_.call(bluez::service, "/", "org.bluez.Mock", "AddAdapter", {QStringLiteral("hci0"), QStringLiteral("Desk")});
}

QDBusMessage FakeBlueZ::test(const QString& method, const QList<QVariant>& arguments) {
    return bus_.call(bluez::service, "/", testInterface, method, arguments);
}

QString FakeBlueZ::addPhone(const BluetoothAddress& address, int rssi, bool paired, const QString& name) {
    // The RSSI is narrowed to qint16 so it is sent as a D-Bus int16: -60 stays -60, but values
    // outside that range wrap.
    const auto reply = test("AddPhone", {path(adapter), QString::fromStdString(address.text()), name,
                                         QVariant::fromValue(static_cast<qint16>(rssi)), paired});
    // If the reply has no arguments, the cast gets an empty variant and the returned path is
    // empty.
    return qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
}

void FakeBlueZ::removePhone(const QString& device) { test("RemovePhone", {path(device)}); }
void FakeBlueZ::setInRange(const QString& device, bool inRange) { test("SetInRange", {path(device), inRange}); }
void FakeBlueZ::failConnects(const QString& device, unsigned count) { test("FailConnects", {path(device), count}); }
void FakeBlueZ::failDiscoveries(unsigned count) { test("FailDiscoveries", {path(adapter), count}); }
std::vector<double> FakeBlueZ::connectTimes(const QString& device) {
    // The fixture answers with a list of doubles, which is copied into a vector in the same order.
    const auto times = qdbus_cast<QList<double>>(test("ConnectTimes", {path(device)}).arguments().value(0));
    return {times.begin(), times.end()};
}

void FakeBlueZ::setPairing(const QString& device, const QString& mode) { test("SetPairing", {path(device), mode}); }
void FakeBlueZ::setReadEcho(const QString& device, const QString& when) { test("SetReadEcho", {path(device), when}); }

void FakeBlueZ::failWrites(const QString& device, const QString& name, const QString& message) {
    test("FailWrites", {path(device), name, message});
}

void FakeBlueZ::answerWrites(const QString& device, bool answers) { test("AnswerWrites", {path(device), answers}); }

void FakeBlueZ::loseLink(const QString& device, const QString& reason, const QString& message) {
    test("LoseLink", {path(device), reason, message});
}

void FakeBlueZ::notify(const QString& device, const std::vector<std::uint8_t>& value) {
    test("Notify", {path(device), bytes(value)});
}

std::vector<std::vector<std::uint8_t>> FakeBlueZ::received(const QString& device) {
    std::vector<std::vector<std::uint8_t>> values;
    // Each QByteArray in the reply becomes one vector of bytes, in the order the fixture listed
    // them.
    for (const auto& value : qdbus_cast<QList<QByteArray>>(test("Received", {path(device)}).arguments().value(0)))
        values.emplace_back(value.begin(), value.end());
    return values;
}

std::vector<std::string> FakeBlueZ::writeTypes(const QString& device) {
    std::vector<std::string> types;
    for (const auto& type : qdbus_cast<QStringList>(test("WriteTypes", {path(device)}).arguments().value(0)))
        types.push_back(type.toStdString());
    return types;
}

void FakeBlueZ::changeServices(const QString& device) { test("ChangeServices", {path(device)}); }

void FakeBlueZ::setRssi(const QString& device, int rssi) {
    // Narrowed to qint16 for the same reason as in addPhone.
    test("SetRssi", {path(device), QVariant::fromValue(static_cast<qint16>(rssi))});
}

void FakeBlueZ::setAddress(const QString& device, const BluetoothAddress& address) {
    test("SetAddress", {path(device), QString::fromStdString(address.text())});
}

void FakeBlueZ::setPowered(bool powered) { test("SetPowered", {path(adapter), powered}); }

void FakeBlueZ::removeAdapter() {
    // Removal goes to the bluez5 template's own mock interface, not to the fixture's test
    // interface.
    bus_.call(bluez::service, "/", "org.bluez.Mock", "RemoveAdapter", {QStringLiteral("hci0")});
}

void FakeBlueZ::setProperty(const QString& object, const QString& interface, const QString& name,
                            const QVariant& value) {
    // The value must be wrapped in a QDBusVariant so that Set receives the 'v' argument its
    // signature asks for.
    bus_.call(bluez::service, object, dbus::propertiesInterface, "Set",
              {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

unsigned FakeBlueZ::callCount(const QString& object, const QString& method) {
    // If the reply has no argument, toUInt gives 0.
    return test("CallCount", {path(object), method}).arguments().value(0).toUInt();
}

std::vector<std::string> FakeBlueZ::agents() {
    std::vector<std::string> agents;
    for (const auto& agent : qdbus_cast<QStringList>(test("Agents", {}).arguments().value(0)))
        agents.push_back(agent.toStdString());
    return agents;
}

QVariant FakeBlueZ::property(const QString& object, const QString& interface, const QString& name) {
    const auto reply = bus_.call(bluez::service, object, dbus::propertiesInterface, "Get", {interface, name});
    // Get answers with a variant, so it is unwrapped to hand back the plain value.
    return qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant();
}

std::string FakeBlueZ::discoveryFilter() {
    return test("DiscoveryFilter", {path(adapter)}).arguments().value(0).toString().toStdString();
}

void FakeBlueZ::stop() {
    // Calling stop twice only stops the process once, because pid_ is cleared after the first
    // call.
    if (pid_) bus_.stop(*pid_);
    pid_.reset();
}

}  // namespace Velmorand::test
