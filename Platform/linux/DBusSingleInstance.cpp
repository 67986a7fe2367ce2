#include "Platform/linux/DBusSingleInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <utility>

#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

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

void DBusSingleInstance::forward(const std::vector<std::string>& urls, std::function<void(bool)> done) {
    QDBusMessage call;
    if (urls.empty()) {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const auto& url : urls) uris << QString::fromStdString(url);
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
        call << uris << QVariantMap();
    }
    callAsync(bus_, *this, call, [done = std::move(done)](const QDBusMessage& reply) { done(!isError(reply)); });
}

void DBusSingleInstance::Activate(const QVariantMap&) {
    if (onActivate) onActivate();
}

void DBusSingleInstance::Open(const QStringList& uris, const QVariantMap&) {
    std::vector<std::string> urls;
    urls.reserve(uris.size());
    for (const auto& uri : uris) urls.push_back(uri.toStdString());
    if (onOpen) onOpen(urls);
}

void DBusSingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace Velmorand
