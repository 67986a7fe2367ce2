#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// The phone's answers not sent yet: oldest first, one per lock, the newest 20.
struct FeedbackOutbox {
    static constexpr std::size_t limit = 20;

    std::vector<LockFeedbackMessage> pending;

    // A newer answer on the same lock replaces the older one and moves to the end.
    void add(const LockFeedbackMessage& message);
    void remove(std::uint16_t lockID);

    // Missing or unreadable data gives the empty outbox.
    static FeedbackOutbox load(const KeyValueStore& store, std::string_view key);
    // Stores nothing when the outbox cannot be encoded.
    void save(KeyValueStore& store, std::string_view key) const;

    // {"pending": [message, ...]}
    Json toJson() const;
    static FeedbackOutbox fromJson(const Json& value);  // throws DecodeError

    bool operator==(const FeedbackOutbox&) const = default;
};

}  // namespace VelmorandCore
