#pragma once

#include <cstdint>
#include <string>

// A rough distance for people from a signal level: a log-distance path-loss model.
namespace VelmorandCore::DistanceEstimate {

inline constexpr double referenceLevel = -55;  // dBm at one metre
inline constexpr double pathLossExponent = 2.5;

enum class Units : std::uint8_t { feet, metres };
enum class MeasurementSystem : std::uint8_t { metric, us };

double metres(double level);

// The measurement system of the process's locale (its LC_MEASUREMENT); metric when unknown.
MeasurementSystem localeMeasurementSystem();

// Metres unless the locale measures in US units.
bool usesMetric(MeasurementSystem (*measurementSystem)() = localeMeasurementSystem);

// "About 6 m", rounded more coarsely the farther it is.
std::string sliderText(Units units, double level);

}  // namespace VelmorandCore::DistanceEstimate
