#include "VelmorandCore/engine/Status.hpp"

#include "VelmorandCore/support/EnumTable.hpp"

#include <array>

namespace VelmorandCore {
namespace {
constexpr std::array<std::string_view, 4> texts{"disarmed", "armed", "grace", "paused"};
}

std::string_view toText(Phase phase) { return texts[static_cast<std::size_t>(phase)]; }

std::optional<Phase> phaseFromText(std::string_view text) {
    return caseWithEntry<Phase>(texts, text);
}

}  // namespace VelmorandCore
