#include "VelmorandCore/engine/SortedValues.hpp"

#include <algorithm>
#include <cmath>

namespace VelmorandCore {

void SortedValues::insert(double value) {
    if (std::isnan(value)) {
        values_.push_back(value);
        ++nans_;
        return;
    }
    const auto numbers = values_.end() - static_cast<std::ptrdiff_t>(nans_);
    values_.insert(std::upper_bound(values_.begin(), numbers, value), value);
}

void SortedValues::erase(double value) {
    if (std::isnan(value)) {
        if (nans_ == 0) return;
        values_.pop_back();
        --nans_;
        return;
    }
    const auto numbers = values_.end() - static_cast<std::ptrdiff_t>(nans_);
    const auto found = std::lower_bound(values_.begin(), numbers, value);
    if (found != numbers && *found == value) values_.erase(found);
}

void SortedValues::replace(double leaving, double entering) {
    const auto numbers = values_.end() - static_cast<std::ptrdiff_t>(nans_);
    const auto found = std::lower_bound(values_.begin(), numbers, leaving);
    if (std::isnan(leaving) || std::isnan(entering) || found == numbers || *found != leaving) {
        erase(leaving);
        insert(entering);
        return;
    }
    // The slot walks towards the new value's place, as in one step of an insertion sort.
    auto slot = found;
    while (slot + 1 != numbers && slot[1] < entering) {
        *slot = slot[1];
        ++slot;
    }
    while (slot != values_.begin() && entering < slot[-1]) {
        *slot = slot[-1];
        --slot;
    }
    *slot = entering;
}

void SortedValues::clear() {
    values_.clear();
    nans_ = 0;
}

double SortedValues::median() const {
    const std::size_t n = values_.size();
    const double middle = values_[n / 2];
    if (n % 2 == 1) return middle;
    // Halving each first keeps the mean of two huge readings finite; the result is the same otherwise.
    return values_[n / 2 - 1] * 0.5 + middle * 0.5;
}

}  // namespace VelmorandCore
