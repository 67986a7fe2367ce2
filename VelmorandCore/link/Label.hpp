#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace VelmorandCore {

// Byte limits of the texts that cross the link.
inline constexpr std::int64_t pauseLabelLimit = 16;
inline constexpr std::int64_t macNameLimit = 40;

// Drops every control (Cc), line-separator (Zl) and paragraph-separator (Zp) scalar and
// keeps the rest in order. Bytes that are not valid UTF-8 become U+FFFD, so the result is
// always valid.
std::string sanitizedLabel(std::string_view text);

// The one form in which a text crosses the link: sanitized, trimmed, cut to `limit` UTF-8
// bytes by dropping whole grapheme clusters from the end, trimmed again. A negative limit
// gives the empty text. Applying it twice changes nothing.
std::string normalizedLabel(std::string_view text, std::int64_t limit);

// Reads a text tail from a frame: valid UTF-8 that is already in normal form for the
// limit. The phone refuses anything else, and so do we: such a text is not repaired.
std::optional<std::string> decodeLabel(std::span<const std::uint8_t> tail, std::int64_t limit);

}  // namespace VelmorandCore
