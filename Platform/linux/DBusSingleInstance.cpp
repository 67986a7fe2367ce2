/*
 * Keeps one running copy of the app per login on the session bus. claim() exports this object's
 * slots at the address path, then asks for the service name with no queuing and no replacement.
 * The winner answers Activate and Open by calling onActivate and onOpen. A copy that loses calls
 * forward() to send its URLs, or a bare activation, to the winner. Activation tokens travel both
 * ways in the platform-data map under the two keys below, and only the owner unregisters its
 * object and name on destruction.
 */
#include "Platform/linux/DBusSingleInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <utility>

#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

namespace {

const QString tokenKey = QStringLiteral("activation-token");
const QString startupIdKey = QStringLiteral("desktop-startup-id");

// Empty fields are left out of the map rather than sent as empty strings.
QVariantMap platformData(const DBusSingleInstance::Activation& activation) {
    QVariantMap data;
    if (!activation.activationToken.empty()) data[tokenKey] = QString::fromStdString(activation.activationToken);
    if (!activation.startupId.empty()) data[startupIdKey] = QString::fromStdString(activation.startupId);
    return data;
}

// A missing key reads as an empty string, so a sender that gives no platform data yields an empty
// Activation.
DBusSingleInstance::Activation activationOf(const QVariantMap& data) {
    return {.activationToken = data.value(tokenKey).toString().toStdString(),
            .startupId = data.value(startupIdKey).toString().toStdString()};
}

}  // namespace

DBusSingleInstance::Activation DBusSingleInstance::Activation::fromEnvironment() {
    return {.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString(),
            .startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID").toStdString()};
}

DBusSingleInstance::DBusSingleInstance(QDBusConnection bus, Address address)
    : bus_(std::move(bus)), address_(std::move(address)) {}

DBusSingleInstance::~DBusSingleInstance() {
    // A copy that lost or failed its claim either never registered its object or has already
    // unregistered it, and it owns no name, so there is nothing to undo.
    if (!owner_) return;
    bus_.unregisterObject(address_.path);
    bus_.unregisterService(address_.service);
}

DBusSingleInstance::Claim DBusSingleInstance::claim() {
    // Both are checked because the registerService call below goes through interface().
    if (!bus_.isConnected() || !bus_.interface()) {
        failure_ = "no session bus (" + bus_.lastError().message().toStdString() + ")";
        return Claim::failed;
    }
    // The object goes up first, so a copy that finds the name taken always finds someone to answer it.
    if (!bus_.registerObject(address_.path, this, QDBusConnection::ExportAllSlots)) {
        failure_ = "cannot offer " + address_.path.toStdString() + ": " + bus_.lastError().message().toStdString();
        return Claim::failed;
    }
    // This blocks until the bus daemon answers.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
        address_.service, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // Any other valid answer means the name is held elsewhere.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owner_ = true;
        return Claim::first;
    }
    // The object comes down on every path but success, so a copy that will forward and end never
    // answers Activate or Open itself.
    bus_.unregisterObject(address_.path);
    if (reply.isValid()) return Claim::another;
    failure_ = "cannot ask for " + address_.service.toStdString() + ": " + reply.error().message().toStdString();
    return Claim::failed;
}

void DBusSingleInstance::forward(const std::vector<std::string>& urls, const Activation& activation,
                                 std::function<void(Outcome)> done) {
    QDBusMessage call;
    // No URLs means a plain Activate; otherwise Open carries the URLs along with the same platform
    // data.
    if (urls.empty()) {
        call =
            QDBusMessage::createMethodCall(address_.service, address_.path, interfaceName, QStringLiteral("Activate"));
        call << platformData(activation);
    } else {
        QStringList uris;
        for (const auto& url : urls) uris << QString::fromStdString(url);
        call = QDBusMessage::createMethodCall(address_.service, address_.path, interfaceName, QStringLiteral("Open"));
        call << uris << platformData(activation);
    }
    // The context is this object, so done is dropped if this object is destroyed before the reply
    // comes.
    callAsync(bus_, *this, call, [done = std::move(done)](const QDBusMessage& reply) {
        if (!isError(reply)) return done(Outcome::answered);
        // Asked for by name, a name nobody owns is one no service file starts either.
        const QString error = reply.errorName();
        const bool nobody = error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
                            error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
        // Any other error, a time-out included, counts as a failure and not as proof that no copy
        // is running.
        done(nobody ? Outcome::nobody : Outcome::failed);
    });
}

// This runs on the first copy when a later one forwards with no URLs; with no handler set, the
// call returns and the request is ignored.
void DBusSingleInstance::Activate(const QVariantMap& platformData) {
    if (onActivate) onActivate(activationOf(platformData));
}

void DBusSingleInstance::Open(const QStringList& uris, const QVariantMap& platformData) {
    std::vector<std::string> urls;
    urls.reserve(uris.size());
    // Each URI is passed on as received, without parsing.
    for (const auto& uri : uris) urls.push_back(uri.toStdString());
    if (onOpen) onOpen(urls, activationOf(platformData));
}

void DBusSingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace Velmorand
