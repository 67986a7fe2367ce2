#pragma once

#include <string>

#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/views/LockDistance.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "VelmorandCore/engine/LevelUndo.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The lock-distance slider over the stored engine settings: every move writes the lock level
// (and drags the watch level along) at once, and a whole drag is one undo step.
class SensitivitySliderModel {
public:
    SensitivitySliderModel(Preferences& preferences, VelmorandCore::Observable<VelmorandCore::LevelUndo>& undo,
                           LockDistance::Units units = LockDistance::localeUnits())
        : preferences_(preferences), undo_(undo), units_(units) {}

    double position() const { return LockDistance::sliderPosition(preferences_.engine().value()); }
    void setPosition(double position);
    // True when a drag starts, false when it ends.
    void editingChanged(bool editing);

    // Always names "iPhone", whatever the paired phone is called.
    static std::string sentence();
    std::string caption() const { return LockDistance::sliderCaption(preferences_.engine().value(), units_); }
    void watch(ViewRefresh& refresh) const { refresh.watch(preferences_.engine()); }

private:
    Preferences& preferences_;
    VelmorandCore::Observable<VelmorandCore::LevelUndo>& undo_;
    LockDistance::Units units_;
};

}  // namespace Velmorand
