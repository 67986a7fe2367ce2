#include "VelmorandCore/engine/SignalFilter.hpp"
#include "VelmorandCore/support/Lists.hpp"

#include <algorithm>
#include <cmath>

namespace VelmorandCore {

double medianInPlace(std::span<double> values) {
    const std::size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1) return *middle;
    const double lower = *std::max_element(values.begin(), middle);
    // Halving each first keeps the mean of two huge readings finite; the result is the same otherwise.
    return lower * 0.5 + *middle * 0.5;
}

SignalFilter::Configuration::Configuration(std::int64_t window, double factor)
    : medianWindow(std::max<std::int64_t>(window, 1)),
      smoothingFactor(std::isnan(factor) ? 0.0001 : std::min(std::max(factor, 0.0001), 1.0)) {}

SignalFilter::SignalFilter(Configuration configuration) : configuration_(configuration) {}

bool SignalFilter::isUsable(double value) { return std::isfinite(value) && value < 0; }

std::optional<double> SignalFilter::add(double value) {
    if (!isUsable(value)) return smoothed_;
    window_.push_back(value);
    keepNewest(window_, static_cast<std::size_t>(configuration_.medianWindow));
    scratch_.assign(window_.begin(), window_.end());
    median_ = medianInPlace(scratch_);
    const double factor = configuration_.smoothingFactor;
    smoothed_ = smoothed_ ? (1 - factor) * *smoothed_ + *median_ * factor : *median_;
    return smoothed_;
}

void SignalFilter::reset() {
    window_.clear();
    median_.reset();
    smoothed_.reset();
}

bool SignalFilter::operator==(const SignalFilter& other) const {
    return configuration_ == other.configuration_ && window_ == other.window_ && median_ == other.median_ &&
           smoothed_ == other.smoothed_;
}

void FastDropBaseline::add(double value, Uptime time) {
    samples_.emplace_back(time, value);
    const Uptime cutoff = time - span - skipRecent - keepBeyond;
    // Only a leading run of old samples goes; samples arrive in time order.
    const auto firstKept =
        std::find_if(samples_.begin(), samples_.end(), [cutoff](const Sample& s) { return s.first >= cutoff; });
    if (firstKept != samples_.end()) samples_.erase(samples_.begin(), firstKept);
}

std::optional<double> FastDropBaseline::baseline(Uptime now) const {
    const Uptime newest = now - skipRecent;
    const Uptime oldest = now - span - skipRecent;
    scratch_.clear();
    for (const auto& [time, value] : samples_) {
        if (time >= oldest && time <= newest) scratch_.push_back(value);
    }
    if (scratch_.size() < minimumCount) return std::nullopt;
    return medianInPlace(scratch_);
}

}  // namespace VelmorandCore
