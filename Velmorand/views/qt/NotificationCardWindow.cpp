#include "Velmorand/views/qt/NotificationCardWindow.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

#include "Velmorand/link/HeadsUpCardText.hpp"
#include "Velmorand/views/qt/ViewText.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString imHereAction = QStringLiteral("im-here");
constexpr unsigned char critical = 2;

}  // namespace

NotificationCardWindow::NotificationCardWindow(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

NotificationCardWindow::~NotificationCardWindow() {
    if (id_ != 0) close(id_);
}

void NotificationCardWindow::show(const VelmorandCore::MacWarningCard& card) {
    card_ = card;
    if (dismissed_) return;
    if (posting_) {
        changed_ = true;
        return;
    }
    post();
}

void NotificationCardWindow::hide() {
    card_.reset();
    dismissed_ = false;
    changed_ = false;
    ++generation_;
    if (id_ != 0) close(id_);
    id_ = 0;
}

int NotificationCardWindow::screenCount() const { return static_cast<int>(QGuiApplication::screens().size()); }

void NotificationCardWindow::post() {
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(critical)},
        {QStringLiteral("desktop-entry"), QStringLiteral("com.velmorand.mac")},
        {QStringLiteral("suppress-sound"), true},
    };
    message << QStringLiteral("Velmorand") << id_ << QStringLiteral("com.velmorand.mac")
            << qtText(cardHeadlineText(card_->headline)) << qtText(cardHintText(card_->hint))
            << QStringList{imHereAction, qtText(VelmorandCore::localized("I’m here"))} << hints << 0;
    posting_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                posting_ = false;
                const QDBusPendingReply<uint> reply = *call;
                const uint posted = reply.isValid() ? reply.value() : 0;
                if (generation != generation_ || dismissed_) {
                    // The card went, or the user closed it, while the desktop was posting it.
                    if (posted != 0) close(posted);
                    changed_ = false;
                    if (card_ && !dismissed_) post();
                    return;
                }
                if (posted != 0) id_ = posted;
                if (changed_) {
                    changed_ = false;
                    post();
                }
            });
}

void NotificationCardWindow::close(uint id) {
    bus_.asyncCall(QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification")) << id);
}

void NotificationCardWindow::actionInvoked(uint id, const QString& action) {
    if (id != 0 && id == id_ && action == imHereAction && imHere_) imHere_();
}

void NotificationCardWindow::notificationClosed(uint id, uint) {
    // Whatever the reason, the desktop closed it without us: the user dismissed it, which is
    // no answer, and it is not posted again for this card.
    if (id == 0 || id != id_) return;
    id_ = 0;
    dismissed_ = true;
}

}  // namespace Velmorand
