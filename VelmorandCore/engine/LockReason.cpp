#include "VelmorandCore/engine/LockReason.hpp"

#include <array>

namespace VelmorandCore {
namespace {
constexpr std::array<std::string_view, 5> texts{"signalFar", "connectionLost", "fastDrop", "idleAway",
                                                "adaptiveLevel"};
}

std::string_view toText(LockReason reason) { return texts[static_cast<std::size_t>(reason)]; }

std::optional<LockReason> lockReasonFromText(std::string_view text) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return static_cast<LockReason>(i);
    }
    return std::nullopt;
}

}  // namespace VelmorandCore
