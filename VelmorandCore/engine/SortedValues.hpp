#pragma once

#include <cstddef>
#include <vector>

namespace VelmorandCore {

// The values of a sliding window kept in ascending order, so that a value coming in and one
// leaving cost a binary search and a move each instead of a sort per reading. NaN sorts last.
class SortedValues {
public:
    void insert(double value);
    // Removes one value equal to `value` (NaN matches NaN); a value not held changes nothing.
    void erase(double value);
    // Erase and insert in one: only the values between the two move.
    void replace(double leaving, double entering);
    void clear();

    std::size_t size() const { return values_.size(); }
    // Of a non-empty list; an even count gives the mean of the two middle values.
    double median() const;

private:
    std::vector<double> values_;
    std::size_t nans_ = 0;  // at the end, outside the searched part
};

}  // namespace VelmorandCore
