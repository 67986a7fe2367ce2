#include "Velmorand/link/HeadsUpCardController.hpp"

#include <string>

#include "Velmorand/link/HeadsUpCardText.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace Velmorand {

using VelmorandCore::MacWarningCard;

namespace {
constexpr int testCardSeconds = 6;
}

HeadsUpCardController::HeadsUpCardController(Ports ports) : ports_(ports) {
    subscription_ = ports_.card.observe([this](const std::optional<MacWarningCard>& card) { update(card); });
    ports_.window.setImHere(lifetime_.guard([this] { handleImHere(); }));
    // A card already up when the controller comes shows at once; no card needs no hide.
    if (const auto& card = ports_.card.value()) update(card);
}

void HeadsUpCardController::update(const std::optional<MacWarningCard>& card) {
    if (card) {
        const bool wasShown = shownAt_.has_value();
        model_.set(card);
        ports_.window.show(*card);
        // A countdown step changes the words only: no second line, no second announcement.
        if (wasShown) return;
        shownAt_ = ports_.clock.uptime();
        ports_.diagnostics.log("mac card shown", {{"headline", std::string(cardHeadlineName(card->headline))},
                                                  {"screens", std::to_string(ports_.window.screenCount())}});
        ports_.window.announce(cardAnnouncement(*card));
        return;
    }
    if (shownAt_) {
        const double shownFor = (ports_.clock.uptime() - *shownAt_).count();
        ports_.diagnostics.log("mac card hidden",
                               {{"after", std::to_string(VelmorandCore::roundedInt<long long>(shownFor)) + "s"}});
        shownAt_.reset();
        ports_.window.hide();
    }
    model_.set(std::nullopt);
}

void HeadsUpCardController::handleImHere() {
    // Written for every press, also for those the coordinator ignores.
    ports_.diagnostics.log("mac card clicked", {{"button", "I'm here"}});
    ports_.stillHere();
}

void HeadsUpCardController::showTestCard() {
    if (ports_.card.value()) return;
    if (testTimer_) ports_.loop.cancel(*testTimer_);
    ports_.diagnostics.log("mac card test");
    testStep(testCardSeconds);
}

void HeadsUpCardController::testStep(int seconds) {
    testTimer_.reset();
    // A real card took over: it stays, whatever the sample would have done next.
    if (ports_.card.value()) return;
    if (seconds == 0) return update(std::nullopt);
    update(MacWarningCard{.headline = MacWarningCard::Headline::lockingIn(seconds),
                          .hint = MacWarningCard::Hint::iPhoneMoving});
    testTimer_ = ports_.loop.after(TimerClock::uptime, VelmorandCore::Seconds(1),
                                   lifetime_.guard([this, seconds] { testStep(seconds - 1); }));
}

}  // namespace Velmorand
