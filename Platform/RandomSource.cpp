#include "Platform/RandomSource.hpp"

#include <utility>

namespace Velmorand {

std::int64_t RandomSource::uniform(std::int64_t lo, std::int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // Unsigned arithmetic wraps, so the span of the whole int64 range needs no special case.
    const auto count = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;  // 0: all 2^64
    std::uint64_t word = nextWord();
    if (count != 0) {
        // Words below 2^64 mod count are drawn again: the rest splits evenly into count
        // classes, so a plain remainder has no bias.
        const std::uint64_t rejectBelow = (0 - count) % count;
        while (word < rejectBelow) word = nextWord();
        word %= count;
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + word);
}

}  // namespace Velmorand
