/*
 * Reads the lock coordinator's pause state into the pause row's face, and turns the row's menu
 * choice and Resume button into calls on the same coordinator. The face is rebuilt on every call,
 * from the pause observable that watch follows.
 */
#include "Velmorand/views/PauseRowModel.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace PauseCopy = VelmorandCore::PauseCopy;

PauseRowModel::Face PauseRowModel::face() const {
    const auto& pause = sources_.lock.pause().value();
    Face face{
        .paused = pause.isPaused,
        .title = std::string(PauseCopy::pauseTitle()),
        .prompt = std::string(PauseCopy::howLongPrompt()),
        .items = PauseCopy::menuItems(),
        .caption = {},
        .resume = std::string(PauseCopy::resumeButton()),
    };
    // While locking runs, the caption stays empty and only the menu texts are used.
    if (!pause.isPaused) return face;
    const auto status = pause.statusMessage(sources_.clock.wall());
    std::optional<std::string> endTime;
    // The end time is given only when the pause has an end and a formatter was supplied; otherwise
    // the caption gets nullopt.
    if (pause.endsAt && sources_.endTimeText) endTime = sources_.endTimeText(*pause.endsAt);
    std::string computer = sources_.computerName ? sources_.computerName() : std::string();
    // The core's stand-in for a nameless computer is the phone's wording.
    if (computer.empty()) computer = VelmorandCore::localized("your computer");
    // If the copy yields no caption, an empty string is shown.
    face.caption = PauseCopy::caption(status, endTime, computer).value_or("");
    return face;
}

void PauseRowModel::choose(std::optional<std::int64_t> minutes) {
    // A nullopt minutes value starts a pause with no end time, marked as started from this
    // computer.
    sources_.lock.startPause(minutes, VelmorandCore::PauseInitiator::mac, "", false);
}

void PauseRowModel::resume() { sources_.lock.endPause(false); }

}  // namespace Velmorand
