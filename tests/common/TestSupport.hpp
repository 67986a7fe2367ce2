#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Strings.hpp"
#include "VelmorandCore/support/Time.hpp"

// What many test files share. Not VelmorandCore::testing: with `using namespace VelmorandCore`
// that name would make gtest's `testing::` ambiguous.
namespace VelmorandCore::test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The start of a test's timeline: any date well after 2001 does.
inline constexpr Date t0{800'000'000};
// 2026-03-01T08:15:30Z, for tests that spell out ISO-8601 text.
inline constexpr Date march1 = Date::fromUnix(1772352930);

// Uptime instants from plain seconds, so that timelines stay short to read.
constexpr Uptime at(double seconds) { return uptimeAt(seconds); }
constexpr std::optional<Uptime> at(std::optional<double> seconds) {
    if (!seconds) return std::nullopt;
    return uptimeAt(*seconds);
}

// Instants of the continuous clock from plain seconds.
constexpr ContinuousInstant onContinuous(double seconds) { return ContinuousInstant(Seconds(seconds)); }

// "02 01 12 34" -> the four bytes.
inline std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return out;
}

// Whether the key is in the strings table with a note for translators.
inline bool hasTranslatorNote(std::string_view key) {
    for (const auto& entry : stringsTable()) {
        if (entry.key == key) return !entry.note.empty();
    }
    return false;
}

inline std::vector<std::uint8_t> utf8(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace VelmorandCore::test
