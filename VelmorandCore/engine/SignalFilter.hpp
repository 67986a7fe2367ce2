#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Median of a non-empty list; an even count gives the mean of the two middle values.
// Reorders `values`.
double medianInPlace(std::span<double> values);

// Smooths the once-a-second readings: a running median removes single spikes and
// exponential smoothing of the median steadies it.
class SignalFilter {
public:
    struct Configuration {
        std::int64_t medianWindow = 1;
        double smoothingFactor = 1;

        // Clamps: the window is at least 1, the factor within 0.0001 ... 1 (NaN gives 0.0001).
        Configuration(std::int64_t medianWindow, double smoothingFactor);
        bool operator==(const Configuration&) const = default;
    };

    explicit SignalFilter(Configuration configuration);

    // Finite and strictly below zero.
    static bool isUsable(double value);

    // The smoothed value after the reading; an unusable reading changes nothing.
    std::optional<double> add(double value);
    void reset();

    const Configuration& configuration() const { return configuration_; }
    const std::vector<double>& window() const { return window_; }
    std::optional<double> median() const { return median_; }
    std::optional<double> smoothed() const { return smoothed_; }

    bool operator==(const SignalFilter& other) const;

private:
    Configuration configuration_;
    std::vector<double> window_;
    std::optional<double> median_;
    std::optional<double> smoothed_;
    std::vector<double> scratch_;  // sorting space, kept between readings
};

// The usual level of the signal: the median of the smoothed values that are 10 to 70 s old.
class FastDropBaseline {
public:
    static constexpr Seconds skipRecent{10};
    static constexpr Seconds span{60};
    static constexpr Seconds keepBeyond{5};
    static constexpr std::size_t minimumCount = 20;

    using Sample = std::pair<Uptime, double>;  // (time, value)

    void add(double value, Uptime time);
    std::optional<double> baseline(Uptime now) const;
    void reset() { samples_.clear(); }

    const std::vector<Sample>& samples() const { return samples_; }

    bool operator==(const FastDropBaseline& other) const { return samples_ == other.samples_; }

private:
    std::vector<Sample> samples_;
    mutable std::vector<double> scratch_;  // sorting space, kept between calls
};

}  // namespace VelmorandCore
