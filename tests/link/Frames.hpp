/*
 * Byte-building helpers for frame tests: hex reads whitespace-separated hexadecimal tokens into
 * bytes, utf8 copies a string's bytes unchanged, and operator+ joins two byte vectors so an
 * expected frame can be built from parts.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace VelmorandCore::testing {

// "02 01 12 34" -> the four bytes.
inline std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::istringstream in{std::string(text)};
    // Tokens are split on whitespace and each one is parsed in base 16 and stored as one byte; an
    // empty or all-blank text gives an empty vector.
    std::string pair;
    while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return out;
}

inline std::vector<std::uint8_t> utf8(std::string_view text) { return {text.begin(), text.end()}; }

// The left operand is taken by value, so the copy is extended and returned and the caller's vector
// is left as it was.
inline std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace VelmorandCore::testing
