#include "Platform/linux/GetrandomRandomSource.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace Velmorand {

std::uint64_t GetrandomRandomSource::nextWord() {
    unsigned char bytes[sizeof(std::uint64_t)];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const auto count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            // Only a kernel older than 3.17 lacks it; there is no sound number to give.
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(count);
    }
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace Velmorand
