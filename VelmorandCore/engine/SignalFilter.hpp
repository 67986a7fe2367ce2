#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "VelmorandCore/engine/SortedValues.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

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
    SortedValues sorted_;  // the window's values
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
    void reset();

    const std::vector<Sample>& samples() const { return samples_; }

    bool operator==(const FastDropBaseline& other) const { return samples_ == other.samples_; }

private:
    // Moves the kept window to samples_[first, last): values leave and enter, nothing is sorted.
    void moveWindow(std::size_t first, std::size_t last) const;

    std::vector<Sample> samples_;
    std::size_t descents_ = 0;  // neighbours out of time order, or with a NaN time
    // The values of samples_[windowFirst_, windowLast_): the last window asked for, which the
    // next one moves along.
    mutable SortedValues window_;
    mutable std::size_t windowFirst_ = 0;
    mutable std::size_t windowLast_ = 0;
};

}  // namespace VelmorandCore
