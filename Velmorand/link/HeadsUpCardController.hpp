#pragma once

#include <functional>
#include <optional>

#include "Platform/CardWindow.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "VelmorandCore/link/MacWarningCard.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Keeps the desktop's heads-up card window in step with the coordinator's card, logs when the
// card shows, hides and is pressed, and takes the card's "I'm here" button to the coordinator.
// Everything in the ports outlives the controller.
class HeadsUpCardController {
public:
    struct Ports {
        const VelmorandCore::Observable<std::optional<VelmorandCore::MacWarningCard>>& card;  // the coordinator's
        std::function<void()> stillHere;  // the coordinator's answer to the button
        CardWindow& window;
        Clock& clock;
        MainLoop& loop;
        Diagnostics& diagnostics;
    };

    explicit HeadsUpCardController(Ports ports);
    HeadsUpCardController(const HeadsUpCardController&) = delete;
    HeadsUpCardController& operator=(const HeadsUpCardController&) = delete;

    // The card on the desktop now; none while it is hidden.
    const VelmorandCore::Observable<std::optional<VelmorandCore::MacWarningCard>>& model() const { return model_; }

    // The card's button. The coordinator decides whether the press counts and takes the card
    // away when it does.
    void handleImHere();

    // A sample card counting down from 6 s, then hidden; nothing while a real card is up, which
    // also takes over from a sample already counting.
    void showTestCard();

private:
    void update(const std::optional<VelmorandCore::MacWarningCard>& card);
    void testStep(int seconds);

    Ports ports_;
    VelmorandCore::Observable<std::optional<VelmorandCore::MacWarningCard>> model_;
    std::optional<VelmorandCore::Uptime> shownAt_;  // uptime: a clock step must not skew "after"
    std::optional<TimerId> testTimer_;
    VelmorandCore::Subscription subscription_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
