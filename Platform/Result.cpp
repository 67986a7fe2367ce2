#include "Platform/Result.hpp"

#include <cerrno>
#include <cstring>

namespace Velmorand {

SystemError SystemError::fromErrno(int code) {
    char buffer[256];
    // The GNU strerror_r: gives a pointer that may or may not be the buffer.
    return {code, strerror_r(code, buffer, sizeof buffer)};
}

bool SystemError::isMissing() const { return domain.empty() && code == ENOENT; }

}  // namespace Velmorand
