#include "VelmorandCore/link/Label.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "VelmorandCore/support/Text.hpp"

namespace VelmorandCore {
namespace {

bool isDropped(UChar32 scalar) {
    switch (u_charType(scalar)) {
        case U_CONTROL_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return true;
        default: return false;
    }
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The largest grapheme-cluster boundary of `text` at or below `limit` bytes
// (0 <= limit < text.size()). A boundary depends only on the scalars before it and the
// one scalar after it, so the break iterator is given just enough of the text to reach
// past the limit: the cost stays independent of the text's length.
std::size_t clusterCut(std::string_view text, std::size_t limit) {
    std::size_t window = limit + 1;
    while (window < text.size() && U8_IS_TRAIL(static_cast<std::uint8_t>(text[window]))) ++window;
    if (window > static_cast<std::size_t>(INT32_MAX)) return 0;

    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(window), &status);
    const std::unique_ptr<UText, decltype(&utext_close)> closer(utext, &utext_close);
    const std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !clusters) return 0;  // cutting whole characters is impossible: keep nothing
    clusters->setText(utext, status);
    if (U_FAILURE(status)) return 0;
    // The boundary just past the limit, then the one before it. (preceding() would first
    // move an offset inside a scalar back to the scalar's start, and so skip a boundary.)
    clusters->following(static_cast<std::int32_t>(limit));
    const std::int32_t cut = clusters->previous();
    return cut == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(cut);
}

}  // namespace

std::string sanitizedLabel(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t position = 0;
    while (position < text.size()) {
        // One scalar at a time, so no index ever needs more than 32 bits.
        const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - position, U8_MAX_LENGTH));
        std::int32_t length = 0;
        UChar32 scalar = 0;
        U8_NEXT(bytes + position, length, window, scalar);
        if (scalar < 0) {
            out.append(replacementCharacter);
        } else if (!isDropped(scalar)) {
            out.append(text.substr(position, static_cast<std::size_t>(length)));
        }
        position += static_cast<std::size_t>(length);
    }
    return out;
}

std::string normalizedLabel(std::string_view text, std::int64_t limit) {
    if (limit < 0) return {};
    const std::string sanitized = sanitizedLabel(text);
    std::string_view trimmed = trimBlanks(sanitized);
    if (trimmed.size() <= static_cast<std::uint64_t>(limit)) return std::string(trimmed);
    trimmed = trimmed.substr(0, clusterCut(trimmed, static_cast<std::size_t>(limit)));
    return std::string(trimBlanks(trimmed));
}

std::optional<std::string> decodeLabel(std::span<const std::uint8_t> tail, std::int64_t limit) {
    const std::string text(tail.begin(), tail.end());
    if (!isValidUtf8(text) || normalizedLabel(text, limit) != text) return std::nullopt;
    return text;
}

}  // namespace VelmorandCore
