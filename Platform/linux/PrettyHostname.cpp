/*
 * Reads hostnamed's PrettyHostname over D-Bus into a plain string. A private Reader first
 * subscribes to PropertiesChanged and then asks with an asynchronous Get, and both paths store the
 * name through take. A shared round counter orders the two, so a Get reply older than a later
 * signal is dropped.
 */
#include "Platform/linux/PrettyHostname.hpp"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

namespace {

const QString nameProperty = QStringLiteral("PrettyHostname");

}  // namespace

class PrettyHostname::Reader final : public QObject {
    Q_OBJECT

public:
    Reader(QDBusConnection bus, SystemLog& log) : bus_(std::move(bus)), log_(log) {
        // Listening before asking, so no change falls between the answer and the first signal.
        bus_.connect(hostnamed::service, hostnamed::path, dbus::propertiesInterface,
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        ask();
    }

    std::string value;

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        if (interface != hostnamed::service) return;
        if (const auto found = changed.find(nameProperty); found != changed.end()) {
            ++round_;  // an answer still on its way is older than this
            take(*found);
        } else if (invalidated.contains(nameProperty)) {
            // Invalidated without a new value, the property is fetched again with a fresh Get.
            ask();
        }
    }

private:
    void ask() {
        auto call = QDBusMessage::createMethodCall(hostnamed::service, hostnamed::path, dbus::propertiesInterface,
                                                   QStringLiteral("Get"));
        call << hostnamed::service << nameProperty;
        // Each ask takes the next round, and a reply counts only if nothing has bumped round_
        // since. For example, an ask gets round 1, a signal then makes it 2, and the reply for
        // round 1 is dropped.
        callAsync(bus_, *this, call, [this, round = ++round_](const QDBusMessage& reply) {
            if (isError(reply)) {
                log_.info(logSubsystem, "network",
                          "The computer's name from hostname1 is not available (" + errorText(reply) +
                              "); the host name stands in.");
                // An error leaves value as it was, which is empty when nothing has been read yet.
                return;
            }
            if (round == round_) take(reply.arguments().value(0).value<QDBusVariant>().variant());
        });
    }

    void take(const QVariant& name) {
        // When dbusValue gives no string, the stored value is left unchanged.
        if (const auto text = dbusValue<QString>(name)) value = text->toStdString();
    }

    QDBusConnection bus_;
    SystemLog& log_;
    std::uint64_t round_ = 0;
};

PrettyHostname::PrettyHostname(QDBusConnection systemBus, SystemLog& log)
    : reader_(std::make_unique<Reader>(std::move(systemBus), log)) {}

PrettyHostname::~PrettyHostname() = default;

const std::string& PrettyHostname::value() const { return reader_->value; }

}  // namespace Velmorand

#include "PrettyHostname.moc"
