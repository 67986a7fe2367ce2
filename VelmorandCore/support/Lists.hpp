#pragma once

#include <cstddef>
#include <vector>

namespace VelmorandCore {

// Drops the oldest elements (at the front) so that at most `count` remain.
template <class T>
void keepNewest(std::vector<T>& list, std::size_t count) {
    if (list.size() > count) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(count));
}

}  // namespace VelmorandCore
