#include "VelmorandCore/engine/ContextReason.hpp"

namespace VelmorandCore {

ContextReason ContextReason::fromText(std::string_view text) {
    if (const auto reason = VelmorandCore::fromText<LockReason>(text)) return lock(*reason);
    if (const auto known = VelmorandCore::fromText<Tag>(text)) return tag(*known);
    return ContextReason(std::string(text));
}

std::string_view ContextReason::text() const {
    if (const auto* reason = std::get_if<LockReason>(&value_)) return toText(*reason);
    if (const auto* known = std::get_if<Tag>(&value_)) return toText(*known);
    return std::get<std::string>(value_);
}

std::optional<LockReason> ContextReason::lockReason() const {
    if (const auto* reason = std::get_if<LockReason>(&value_)) return *reason;
    return std::nullopt;
}

bool ContextReason::is(Tag tag) const {
    const auto* known = std::get_if<Tag>(&value_);
    return known && *known == tag;
}

}  // namespace VelmorandCore
