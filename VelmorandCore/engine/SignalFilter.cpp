#include "VelmorandCore/engine/SignalFilter.hpp"
#include "VelmorandCore/support/Lists.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace VelmorandCore {

SignalFilter::Configuration::Configuration(std::int64_t window, double factor)
    : medianWindow(std::max<std::int64_t>(window, 1)),
      smoothingFactor(std::isnan(factor) ? 0.0001 : std::min(std::max(factor, 0.0001), 1.0)) {}

SignalFilter::SignalFilter(Configuration configuration) : configuration_(configuration) {}

bool SignalFilter::isUsable(double value) { return std::isfinite(value) && value < 0; }

std::optional<double> SignalFilter::add(double value) {
    if (!isUsable(value)) return smoothed_;
    if (window_.size() < static_cast<std::size_t>(configuration_.medianWindow)) {
        sorted_.insert(value);
    } else {
        sorted_.replace(window_.front(), value);
    }
    window_.push_back(value);
    keepNewest(window_, static_cast<std::size_t>(configuration_.medianWindow));
    median_ = sorted_.median();
    const double factor = configuration_.smoothingFactor;
    smoothed_ = smoothed_ ? (1 - factor) * *smoothed_ + *median_ * factor : *median_;
    return smoothed_;
}

void SignalFilter::reset() {
    window_.clear();
    sorted_.clear();
    median_.reset();
    smoothed_.reset();
}

bool SignalFilter::operator==(const SignalFilter& other) const {
    return configuration_ == other.configuration_ && window_ == other.window_ && median_ == other.median_ &&
           smoothed_ == other.smoothed_;
}

void FastDropBaseline::add(double value, Uptime time) {
    if (!samples_.empty() && !(samples_.back().first <= time)) ++descents_;
    samples_.emplace_back(time, value);
    const Uptime cutoff = time - span - skipRecent - keepBeyond;
    // Only a leading run of old samples goes; samples arrive in time order.
    const auto firstKept =
        std::find_if(samples_.begin(), samples_.end(), [cutoff](const Sample& s) { return s.first >= cutoff; });
    if (firstKept == samples_.end() || firstKept == samples_.begin()) return;
    const auto dropped = static_cast<std::size_t>(firstKept - samples_.begin());
    for (std::size_t i = 0; i < dropped; ++i) {
        if (!(samples_[i].first <= samples_[i + 1].first)) --descents_;
    }
    moveWindow(std::max(windowFirst_, dropped), std::max(windowLast_, dropped));
    windowFirst_ -= dropped;
    windowLast_ -= dropped;
    samples_.erase(samples_.begin(), firstKept);
}

std::optional<double> FastDropBaseline::baseline(Uptime now) const {
    const Uptime newest = now - skipRecent;
    const Uptime oldest = now - span - skipRecent;
    const auto inside = [&](Uptime time) { return time >= oldest && time <= newest; };
    std::optional<double> result;
    if (descents_ > 0) {
        // Out of time order the window is no run of samples: it is gathered afresh, and not kept.
        moveWindow(0, 0);
        for (const auto& [time, value] : samples_) {
            if (inside(time)) window_.insert(value);
        }
        if (window_.size() >= minimumCount) result = window_.median();
        window_.clear();
        return result;
    }
    const auto first = std::partition_point(samples_.begin(), samples_.end(),
                                            [oldest](const Sample& s) { return !(s.first >= oldest); });
    const auto last =
        std::partition_point(first, samples_.end(), [newest](const Sample& s) { return s.first <= newest; });
    moveWindow(static_cast<std::size_t>(first - samples_.begin()), static_cast<std::size_t>(last - samples_.begin()));
    if (window_.size() >= minimumCount) result = window_.median();
    return result;
}

void FastDropBaseline::reset() {
    samples_.clear();
    descents_ = 0;
    window_.clear();
    windowFirst_ = 0;
    windowLast_ = 0;
}

void FastDropBaseline::moveWindow(std::size_t first, std::size_t last) const {
    // What the new run does not cover leaves and what the old one did not cover enters, in
    // pairs where they can: a step of one sample usually replaces one value.
    std::array<std::pair<std::size_t, std::size_t>, 2> leaving{{
        {windowFirst_, std::min(windowLast_, first)},
        {std::max(windowFirst_, last), windowLast_},
    }};
    std::array<std::pair<std::size_t, std::size_t>, 2> entering{{
        {first, std::min(last, windowFirst_)},
        {std::max(first, windowLast_), last},
    }};
    const auto next = [](auto& runs) -> std::optional<std::size_t> {
        for (auto& [from, to] : runs) {
            if (from < to) return from++;
        }
        return std::nullopt;
    };
    auto out = next(leaving);
    auto in = next(entering);
    for (; out && in; out = next(leaving), in = next(entering))
        window_.replace(samples_[*out].second, samples_[*in].second);
    for (; out; out = next(leaving)) window_.erase(samples_[*out].second);
    for (; in; in = next(entering)) window_.insert(samples_[*in].second);
    windowFirst_ = first;
    windowLast_ = last;
}

}  // namespace VelmorandCore
