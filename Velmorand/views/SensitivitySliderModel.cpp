/*
 * Writes each slider move straight into the stored engine settings, and records where a drag
 * starts and ends in the undo step it shares with the lock-distance note.
 */
#include "Velmorand/views/SensitivitySliderModel.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

void SensitivitySliderModel::setPosition(double position) {
    // Starts from the current settings, so that withLockLevel changes only the levels derived from
    // the position and keeps everything else.
    const auto settings = preferences_.engine().value();
    preferences_.setEngine(LockDistance::withLockLevel(settings, LockDistance::lockLevelAt(position)));
}

void SensitivitySliderModel::editingChanged(bool editing) {
    const double level = preferences_.engine().value().farThreshold;
    // Works on a copy and sets it back, so observers of the shared undo see one update. begin
    // records the level at the start of a drag, finish the level at its end.
    auto step = undo_.value();
    if (editing)
        step.begin(level);
    else
        step.finish(level);
    undo_.set(step);
}

std::string SensitivitySliderModel::sentence() {
    return VelmorandCore::localizedFormat("Lock when %@ is", {VelmorandCore::localized("iPhone")});
}

}  // namespace Velmorand
