#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace VelmorandCore {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The text with each invalid UTF-8 sequence replaced by U+FFFD, so damaged bytes cost a
// character rather than the whole text.
std::string withReplacementCharacters(std::string_view bytes);

// White space wherever texts are trimmed: the Unicode space separators (Zs) and the tab.
bool isBlank(char32_t scalar);

// The longest start of the text whose scalars all pass `keep`; a byte that is not valid
// UTF-8 ends it.
std::string_view leadingScalars(std::string_view utf8, bool (*keep)(char32_t));

namespace detail {
std::string_view trimBlanksScalarwise(std::string_view utf8);
}

// Removes leading and trailing blanks, scalar by scalar. Bytes that are not valid
// UTF-8 count as non-blank, so damaged text is kept rather than lost.
inline std::string_view trimBlanks(std::string_view utf8) {
    // Most texts begin and end with a visible ASCII character: nothing to trim, nothing to look up.
    const auto visible = [](char c) { return c > ' ' && c < 0x7F; };
    if (utf8.empty() || (visible(utf8.front()) && visible(utf8.back()))) return utf8;
    return detail::trimBlanksScalarwise(utf8);
}

// Calls `line` with each piece of the text between line breaks, empty pieces included, and
// stops when it gives false. Breaks: LF, VT, FF, CR (CR LF as one), U+0085, U+2028, U+2029.
// Their encodings begin with lead bytes that never continue another sequence, so matching
// bytes splits damaged UTF-8 exactly as decoding would, in one pass.
template <class LineFunction>
void forEachLine(std::string_view text, LineFunction&& line) {
    // The bytes that can begin a break, looked up at one load a byte.
    static constexpr auto mayBreak = [] {
        std::array<bool, 256> bytes{};
        for (unsigned char c : {0x0A, 0x0B, 0x0C, 0x0D, 0xC2, 0xE2}) bytes[c] = true;
        return bytes;
    }();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t start = 0;
    std::size_t i = 0;
    constexpr std::uint64_t ones = 0x0101'0101'0101'0101;
    constexpr std::uint64_t high = ones * 0x80;
    while (i < n) {
        // Eight bytes at a time while all are ASCII and none lies in LF...CR: adding to bytes
        // under 0x80 carries into no neighbour, and sets a byte's high bit once it reaches the bound.
        for (std::uint64_t word; i + 8 <= n; i += 8) {
            std::memcpy(&word, s + i, 8);
            const std::uint64_t fromLF = word + ones * (0x80 - 0x0A);
            const std::uint64_t pastCR = word + ones * (0x80 - 0x0E);
            if ((word & high) != 0 || (fromLF & ~pastCR & high) != 0) break;
        }
        while (i < n && !mayBreak[s[i]]) ++i;
        if (i == n) break;
        std::size_t breakLength = 0;
        const unsigned char c = s[i];
        if (c >= 0x0A && c <= 0x0D) {
            breakLength = (c == 0x0D && i + 1 < n && s[i + 1] == 0x0A) ? 2 : 1;
        } else if (c == 0xC2 && i + 1 < n && s[i + 1] == 0x85) {
            breakLength = 2;
        } else if (c == 0xE2 && i + 2 < n && s[i + 1] == 0x80 && (s[i + 2] == 0xA8 || s[i + 2] == 0xA9)) {
            breakLength = 3;
        }
        if (breakLength == 0) {
            ++i;
            continue;
        }
        if (!line(text.substr(start, i - start))) return;
        i += breakLength;
        start = i;
    }
    line(text.substr(start));
}

enum class HexCase { lower, upper };

// Appends the byte as two hexadecimal digits.
void appendHex(std::string& text, std::uint8_t byte, HexCase letters = HexCase::lower);
// Each byte as two hexadecimal digits, `separator` between them.
std::string hexText(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::lower,
                    std::string_view separator = {});
// The same for bytes held in a string.
std::string hexText(std::string_view bytes, HexCase letters = HexCase::lower, std::string_view separator = {});

// The text with each line break (as forEachLine counts them) turned into one blank, so a
// value written into a line-based file cannot start a line of its own.
std::string oneLine(std::string_view text);

}  // namespace VelmorandCore
