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

QVariantMap platformData(const DBusSingleInstance::Activation& activation) {
    QVariantMap data;
    if (!activation.activationToken.empty()) data[tokenKey] = QString::fromStdString(activation.activationToken);
    if (!activation.startupId.empty()) data[startupIdKey] = QString::fromStdString(activation.startupId);
    return data;
}

DBusSingleInstance::Activation activationOf(const QVariantMap& data) {
    return {.activationToken = data.value(tokenKey).toString().toStdString(),
            .startupId = data.value(startupIdKey).toString().toStdString()};
}

}  // namespace

DBusSingleInstance::Activation DBusSingleInstance::Activation::fromEnvironment() {
    return {.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString(),
            .startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID").toStdString()};
}

DBusSingleInstance::DBusSingleInstance(QDBusConnection bus) : bus_(std::move(bus)) {}

DBusSingleInstance::~DBusSingleInstance() {
    if (!owner_) return;
    bus_.unregisterObject(objectPath);
    bus_.unregisterService(serviceName);
}

DBusSingleInstance::Claim DBusSingleInstance::claim() {
    if (!bus_.isConnected() || !bus_.interface()) {
        failure_ = "no session bus (" + bus_.lastError().message().toStdString() + ")";
        return Claim::failed;
    }
    // The object goes up first, so a copy that finds the name taken always finds someone to answer it.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)) {
        failure_ = "cannot offer " + objectPath.toStdString() + ": " + bus_.lastError().message().toStdString();
        return Claim::failed;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owner_ = true;
        return Claim::first;
    }
    bus_.unregisterObject(objectPath);
    if (reply.isValid()) return Claim::another;
    failure_ = "cannot ask for " + serviceName.toStdString() + ": " + reply.error().message().toStdString();
    return Claim::failed;
}

void DBusSingleInstance::forward(const std::vector<std::string>& urls, const Activation& activation,
                                 std::function<void(bool)> done) {
    QDBusMessage call;
    if (urls.empty()) {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
        call << platformData(activation);
    } else {
        QStringList uris;
        for (const auto& url : urls) uris << QString::fromStdString(url);
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
        call << uris << platformData(activation);
    }
    callAsync(bus_, *this, call, [done = std::move(done)](const QDBusMessage& reply) { done(!isError(reply)); });
}

void DBusSingleInstance::Activate(const QVariantMap& platformData) {
    if (onActivate) onActivate(activationOf(platformData));
}

void DBusSingleInstance::Open(const QStringList& uris, const QVariantMap& platformData) {
    std::vector<std::string> urls;
    urls.reserve(uris.size());
    for (const auto& uri : uris) urls.push_back(uri.toStdString());
    if (onOpen) onOpen(urls, activationOf(platformData));
}

void DBusSingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace Velmorand
