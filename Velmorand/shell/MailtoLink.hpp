#pragma once

#include <string>
#include <string_view>

namespace Velmorand {

// Every byte but RFC 3986's unreserved characters (letters, digits, "-", ".", "_", "~") as
// "%XX", so no "&", "#" or "=" in a text can add, cut or end a field of a link.
std::string percentEncoded(std::string_view text);

// "mailto:ADDRESS?subject=...&body=...", each part percent-encoded ("@" kept in the address).
std::string mailtoLink(std::string_view address, std::string_view subject, std::string_view body);

}  // namespace Velmorand
