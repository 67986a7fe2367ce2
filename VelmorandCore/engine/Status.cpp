#include "VelmorandCore/engine/Status.hpp"

#include <array>

namespace VelmorandCore {
namespace {
constexpr std::array<std::string_view, 4> texts{"disarmed", "armed", "grace", "paused"};
}

std::string_view toText(Phase phase) { return texts[static_cast<std::size_t>(phase)]; }

std::optional<Phase> phaseFromText(std::string_view text) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return static_cast<Phase>(i);
    }
    return std::nullopt;
}

}  // namespace VelmorandCore
