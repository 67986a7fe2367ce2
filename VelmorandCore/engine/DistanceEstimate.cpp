#include "VelmorandCore/engine/DistanceEstimate.hpp"

#include <langinfo.h>

#include <cmath>

#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::DistanceEstimate {
namespace {

constexpr double feetPerMetre = 3.28084;

}  // namespace

double metres(double level) { return std::pow(10.0, (referenceLevel - level) / (10 * pathLossExponent)); }

MeasurementSystem localeMeasurementSystem() {
    // glibc gives the measurement system as the first byte: 1 metric, 2 US.
    const char* value = nl_langinfo(_NL_MEASUREMENT_MEASUREMENT);
    return value != nullptr && value[0] == 2 ? MeasurementSystem::us : MeasurementSystem::metric;
}

bool usesMetric(MeasurementSystem (*measurementSystem)()) { return measurementSystem() != MeasurementSystem::us; }

std::string sliderText(Units units, double level) {
    const bool inMetres = units == Units::metres;
    const double value = inMetres ? metres(level) : metres(level) * feetPerMetre;
    const double step = value < 10 ? 1 : value <= 50 ? (inMetres ? 1 : 5) : (inMetres ? 5 : 10);
    // Saturates for a distance too large to count, which the slider never offers.
    long long shown = roundedInt<long long>(roundHalfAway(value / step) * step);
    if (shown < 2) shown = 1;
    return localizedFormat(inMetres ? "About %lld m" : "About %lld ft", {shown});
}

}  // namespace VelmorandCore::DistanceEstimate
