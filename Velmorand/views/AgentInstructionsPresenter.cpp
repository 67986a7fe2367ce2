/*
 * Supplies the agent instructions texts and runs the Copy button. A copy puts the fixed
 * instructions on the clipboard and sets `copied_` to true, and a main-loop timer sets it back to
 * false.
 */
#include "Velmorand/views/AgentInstructionsPresenter.hpp"

#include "VelmorandCore/link/PauseCopy.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace PauseCopy = VelmorandCore::PauseCopy;

AgentInstructionsPresenter::Texts AgentInstructionsPresenter::texts() {
    return {
        .heading = PauseCopy::otherAppsHeading(),
        .intro = PauseCopy::agentIntro(),
        .block = PauseCopy::agentInstructions,
    };
}

std::string_view AgentInstructionsPresenter::buttonTitle() const {
    return VelmorandCore::localized(copied_.value() ? "Copied" : "Copy");
}

void AgentInstructionsPresenter::copy() {
    clipboard_.setText(PauseCopy::agentInstructions);
    copied_.set(true);
    // The guard makes the timer's callback do nothing if the presenter is already gone. A second
    // copy does not push back the first copy's timer.
    loop_.after(TimerClock::continuous, copiedFor, lifetime_.guard([this] { copied_.set(false); }));
}

}  // namespace Velmorand
