#pragma once

#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/BluetoothAddress.hpp"
#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// python-dbusmock's bluez5 template on a private bus, with one adapter "hci0" and the phones
// of tests/fixtures/bluez_phone.py: each a device with the phone's service, its presence
// characteristic (with a 0x2902 descriptor) and its write characteristic. Connect sets
// Connected and ServicesResolved; Pair asks the agent of the program that called it.
class FakeBlueZ {
public:
    static inline const QString adapter = QStringLiteral("/org/bluez/hci0");
    static inline const BluetoothAddress adapterAddress{{0x00, 0x01, 0x02, 0x03, 0x04, 0x05}};

    explicit FakeBlueZ(PrivateBus& bus);

    const std::optional<std::string>& unavailable() const { return bus_.unavailable(); }

    // A device on hci0 with the phone's service and this signal; returns its object path.
    QString addPhone(const BluetoothAddress& address, int rssi, bool paired, const QString& name = "Phone");
    static BlueZDeviceId idOf(const BluetoothAddress& address) { return {adapterAddress, address}; }
    void removePhone(const QString& device);
    void setInRange(const QString& device, bool inRange);
    void failConnects(const QString& device, unsigned count);
    // When each Connect came, in seconds of the fake's own clock.
    std::vector<double> connectTimes(const QString& device);
    // The next `count` StartDiscovery calls on hci0 fail with org.bluez.Error.NotReady.
    void failDiscoveries(unsigned count);
    // How Pair goes: "automatic" (Just Works, BlueZ asks no agent), or it asks the caller's agent
    // for "authorization" (Just Works in older BlueZ), "confirmation" (numeric comparison),
    // "passkey", "other device" (an authorization for another device), "impostor" (another
    // program asks the authorization); or "refused" by the phone.
    void setPairing(const QString& device, const QString& mode);
    // When BlueZ reports a read's value as a change: "before" or "after" the reply, or "never".
    void setReadEcho(const QString& device, const QString& when);
    // Every write is answered with this D-Bus error; an empty name answers them without one.
    void failWrites(const QString& device, const QString& name, const QString& message);
    // Whether writes are answered; unanswered, they are still received.
    void answerWrites(const QString& device, bool answers);
    // The link ends with newer BlueZ's Disconnected signal first, carrying this reason.
    void loseLink(const QString& device, const QString& reason, const QString& message);
    void notify(const QString& device, const std::vector<std::uint8_t>& value);
    std::vector<std::vector<std::uint8_t>> received(const QString& device);
    // The "type" option of each write.
    std::vector<std::string> writeTypes(const QString& device);
    void changeServices(const QString& device);
    void setRssi(const QString& device, int rssi);
    void setAddress(const QString& device, const BluetoothAddress& address);
    void setPowered(bool powered);
    void removeAdapter();
    // Sets a property of the fake's object as BlueZ would, with its change signal.
    void setProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value);
    unsigned callCount(const QString& path, const QString& method);
    // Each registered agent as "path capability".
    std::vector<std::string> agents();
    QVariant property(const QString& path, const QString& interface, const QString& name);
    static QString presenceOf(const QString& device) { return device + "/service0010/char0011"; }
    std::string discoveryFilter();
    // Stops the fake: org.bluez leaves the bus.
    void stop();

private:
    QDBusMessage test(const QString& method, const QList<QVariant>& arguments);

    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

}  // namespace Velmorand::test
