#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// Why a lock context was filed, read once from its stored text: one of the engine's lock
// reasons, a heads-up warning filed while no lock was pending, the app's test notice, or any
// other text the app chose, kept as it is. The texts themselves appear only at the JSON edge.
class ContextReason {
public:
    enum class Tag : std::uint8_t { earlyWarning, testNotice };

    static ContextReason lock(LockReason reason) { return ContextReason(reason); }
    static ContextReason tag(Tag tag) { return ContextReason(tag); }
    // Never fails: a text that names nothing known is kept as it is.
    static ContextReason fromText(std::string_view text);

    std::string_view text() const;
    std::optional<LockReason> lockReason() const;
    bool is(Tag tag) const;

    bool operator==(const ContextReason&) const = default;

private:
    explicit ContextReason(std::variant<LockReason, Tag, std::string> value) : value_(std::move(value)) {}

    std::variant<LockReason, Tag, std::string> value_;
};

template <>
struct EnumTable<ContextReason::Tag> {
    static constexpr TextCase<ContextReason::Tag> cases[] = {
        {ContextReason::Tag::earlyWarning, "earlyWarning"},
        {ContextReason::Tag::testNotice, "test"},
    };
};

}  // namespace VelmorandCore
