#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <optional>

#include "Platform/CardWindow.hpp"

namespace Velmorand {

// The heads-up card where the app cannot place a window of its own (Wayland): a critical
// notification from the desktop with an "I’m here" action, replaced as it counts down and
// closed when the card goes. A notification the user dismisses stays away for that card.
class NotificationCardWindow final : public QObject, public CardWindow {
    Q_OBJECT
public:
    explicit NotificationCardWindow(QDBusConnection bus);
    ~NotificationCardWindow() override;

    void show(const VelmorandCore::MacWarningCard& card) override;
    void hide() override;
    // The desktop reads out its notifications itself.
    void announce(std::string_view) override {}
    int screenCount() const override;
    void setImHere(std::function<void()> pressed) override { imHere_ = std::move(pressed); }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void post();
    void close(uint id);

    QDBusConnection bus_;
    std::function<void()> imHere_;
    std::optional<VelmorandCore::MacWarningCard> card_;  // the card to show; none while hidden
    uint id_ = 0;                                        // the notification showing it, once the desktop answered
    unsigned generation_ = 0;                            // counts hides, so a late answer finds its card gone
    bool posting_ = false;                               // a Notify call awaits its answer
    bool changed_ = false;                               // the card changed while it did
    bool dismissed_ = false;                             // the user closed this card's notification
};

}  // namespace Velmorand
