/*
 * Percent-encodes text byte by byte and builds a mailto link from an encoded address, subject and
 * body.
 */
#include "Velmorand/shell/MailtoLink.hpp"

namespace Velmorand {
namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Each byte that is neither unreserved nor in `alsoKept` becomes "%" and two uppercase hex digits.
// A space (0x20) becomes "%20", and UTF-8 "é" (0xC3 0xA9) becomes "%C3%A9".
std::string encoded(std::string_view text, std::string_view alsoKept) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (isUnreserved(c) || alsoKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string percentEncoded(std::string_view text) { return encoded(text, {}); }

std::string mailtoLink(std::string_view address, std::string_view subject, std::string_view body) {
    // Only the address keeps "@"; in the subject or body it becomes "%40".
    return "mailto:" + encoded(address, "@") + "?subject=" + percentEncoded(subject) + "&body=" + percentEncoded(body);
}

}  // namespace Velmorand
