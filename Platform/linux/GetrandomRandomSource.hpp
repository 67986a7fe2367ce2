#pragma once

#include "Platform/RandomSource.hpp"

namespace Velmorand {

// The kernel's random numbers (getrandom(2)).
class GetrandomRandomSource final : public RandomSource {
protected:
    std::uint64_t nextWord() override;
};

}  // namespace Velmorand
