#pragma once

#include <string>
#include <string_view>

namespace VelmorandCore {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// White space wherever texts are trimmed: the Unicode space separators (Zs) and the tab.
bool isBlank(char32_t scalar);

// Removes leading and trailing blanks, scalar by scalar. Bytes that are not valid
// UTF-8 count as non-blank, so damaged text is kept rather than lost.
std::string_view trimBlanks(std::string_view utf8);

}  // namespace VelmorandCore
