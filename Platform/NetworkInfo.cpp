#include "Platform/NetworkInfo.hpp"

#include <arpa/inet.h>

namespace Velmorand {

bool isDottedIPv4(std::string_view text) {
    // inet_pton reads up to a NUL, which must not hide a tail.
    if (text.find('\0') != std::string_view::npos) return false;
    in_addr address{};
    return ::inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

}  // namespace Velmorand
