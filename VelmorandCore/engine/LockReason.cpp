#include "VelmorandCore/engine/LockReason.hpp"

#include "VelmorandCore/support/EnumTable.hpp"

#include <array>

namespace VelmorandCore {
namespace {
constexpr std::array<std::string_view, 5> texts{"signalFar", "connectionLost", "fastDrop", "idleAway",
                                                "adaptiveLevel"};
}

std::string_view toText(LockReason reason) { return texts[static_cast<std::size_t>(reason)]; }

std::optional<LockReason> lockReasonFromText(std::string_view text) {
    return caseWithEntry<LockReason>(texts, text);
}

}  // namespace VelmorandCore
