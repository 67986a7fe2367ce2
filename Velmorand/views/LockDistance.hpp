#pragma once

#include <string>

#include "VelmorandCore/engine/DistanceEstimate.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"

// The lock-distance slider's arithmetic and the phrases its caption and note are made of.
namespace Velmorand::LockDistance {

using Units = VelmorandCore::DistanceEstimate::Units;

// The slider's ends; it runs the other way from the lock level: "Close" at the left end is a
// lock level of -60 dBm, "Far" at the right one of -90 dBm.
inline constexpr double closeEnd = -90;
inline constexpr double farEnd = -60;
// The watch level never rises above this, whatever the lock level does.
inline constexpr double highestWatchLevel = -40;

double sliderPosition(const VelmorandCore::Settings& settings);
// The lock level of a position, in whole dBm (halves away from zero).
double lockLevelAt(double position);
// The settings with a new lock level: the watch level keeps its distance above it, up to
// `highestWatchLevel`; the timings stay.
VelmorandCore::Settings withLockLevel(const VelmorandCore::Settings& settings, double lockLevel);

// Metres, or feet where the locale measures in US units.
Units localeUnits();
// "about 6 m": the rough distance of a lock level in lower case, for the middle of a sentence.
std::string distancePhrase(double level, Units units = localeUnits());
// The caption under the slider: "About 6 m away. A rough guide: walls and pockets make it less."
std::string sliderCaption(const VelmorandCore::Settings& settings, Units units = localeUnits());

// The locale and zone that days and times are written in (an ICU locale name and a zone id).
struct TimeWording {
    std::string locale;
    std::string timeZone;
};
// The start of a learned note: "At 9:41 AM" for a time today, else "On Nov 2 at 9:41 AM".
std::string whenPhrase(VelmorandCore::Date date, VelmorandCore::Date now, const TimeWording& wording);

}  // namespace Velmorand::LockDistance
