#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace VelmorandCore {

// The case whose entry in a table indexed by the enumeration's order equals the value:
// the way back from a text, name or code to its case. Exact matches only.
template <class Enum, class Entry, std::size_t N, class Value>
std::optional<Enum> caseWithEntry(const std::array<Entry, N>& table, const Value& value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == value) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

}  // namespace VelmorandCore
