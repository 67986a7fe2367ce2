#include "VelmorandCore/support/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace VelmorandCore {

bool isValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string withReplacementCharacters(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // ICU indexes with 32 bits; no text we write this way comes near 2 GiB.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    std::string out;
    out.reserve(bytes.size() + 8);
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
        } else {
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

bool isBlank(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string_view leadingScalars(std::string_view utf8, bool (*keep)(char32_t)) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // ICU indexes with 32 bits; no text we read this way comes near 2 GiB.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
    std::int32_t end = 0;
    while (end < length) {
        std::int32_t next = end;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !keep(static_cast<char32_t>(c))) break;
        end = next;
    }
    return utf8.substr(0, static_cast<std::size_t>(end));
}

std::string_view detail::trimBlanksScalarwise(std::string_view utf8) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // ICU indexes with 32 bits; no text we trim comes near 2 GiB.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return utf8;
    const auto length = static_cast<std::int32_t>(utf8.size());
    // In ASCII the only blanks are the space and the tab: no lookup for them.
    const auto asciiBlank = [](std::uint8_t byte) { return byte == ' ' || byte == '\t'; };
    std::int32_t start = 0;
    while (start < length) {
        if (s[start] < 0x80) {
            if (!asciiBlank(s[start])) break;
            ++start;
            continue;
        }
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !isBlank(static_cast<char32_t>(c))) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        if (s[end - 1] < 0x80) {
            if (!asciiBlank(s[end - 1])) break;
            --end;
            continue;
        }
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(s, start, previous, c);
        if (c < 0 || !isBlank(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    forEachLine(text, [&](std::string_view piece) {
        if (!first) out += ' ';
        first = false;
        out += piece;
        return true;
    });
    return out;
}

void appendHex(std::string& text, std::uint8_t byte, HexCase letters) {
    const char* digits = letters == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
}

std::string hexText(std::span<const std::uint8_t> bytes, HexCase letters, std::string_view separator) {
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += separator;
        appendHex(text, bytes[i], letters);
    }
    return text;
}

std::string hexText(std::string_view bytes, HexCase letters, std::string_view separator) {
    return hexText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), letters, separator);
}

}  // namespace VelmorandCore
