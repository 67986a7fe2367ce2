#pragma once

#include <cstdint>

namespace Velmorand {

// Random whole numbers. The drawing is ours, not std::uniform_int_distribution, whose results
// differ between standard libraries: a seeded simulation must draw the same numbers everywhere.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform over lo...hi, both included; the bounds may come in either order.
    std::int64_t uniform(std::int64_t lo, std::int64_t hi);

protected:
    // 64 uniformly random bits.
    virtual std::uint64_t nextWord() = 0;
};

}  // namespace Velmorand
