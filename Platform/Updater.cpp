/*
 * Compares build texts by splitting each into dot-separated runs of digits and comparing those as
 * numbers of any length. The shorter list is padded with zeros.
 */
#include "Platform/Updater.hpp"

#include <algorithm>
#include <vector>

namespace Velmorand {
namespace {

// The components with their leading zeros cut, so that any length of number compares.
std::optional<std::vector<std::string_view>> components(std::string_view build) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        // find gives npos after the last dot; min clamps it to the end, so the last part is taken.
        const std::size_t dot = std::min(build.find('.', start), build.size());
        std::string_view part = build.substr(start, dot - start);
        // An empty part rejects "", "1..2" and a trailing dot; any non-digit rejects the whole
        // text.
        if (part.empty() || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
        parts.push_back(part);
        if (dot == build.size()) return parts;
        start = dot + 1;
    }
}

std::strong_ordering compareNumbers(std::string_view a, std::string_view b) {
    // With leading zeros cut, a longer run of digits is the larger number: "10" is above "9",
    // though as text "9" sorts after "1".
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<std::strong_ordering> compareBuilds(std::string_view a, std::string_view b) {
    const auto left = components(a);
    const auto right = components(b);
    if (!left || !right) return std::nullopt;
    const std::size_t count = std::max(left->size(), right->size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view x = i < left->size() ? (*left)[i] : "0";
        const std::string_view y = i < right->size() ? (*right)[i] : "0";
        if (const auto order = compareNumbers(x, y); order != 0) return order;
    }
    return std::strong_ordering::equal;
}

}  // namespace Velmorand
