#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// The journal entry of one answer from the phone on a lock.
struct FeedbackRecord {
    std::int64_t version = 1;
    LockVerdict verdict = LockVerdict::mistake;
    std::uint16_t lockID = 0;
    Date receivedAt;
    std::optional<LockContext> lock;

    FeedbackRecord(LockVerdict verdict, std::uint16_t lockID, Date receivedAt, std::optional<LockContext> lock);

    bool operator==(const FeedbackRecord&) const = default;

    std::optional<std::string> trace() const;

    // One compact line, keys sorted, ISO-8601 dates; empty when the record cannot be encoded.
    std::string jsonString() const;
    static std::optional<FeedbackRecord> fromJsonString(std::string_view line);

    Json toJson() const;
    static FeedbackRecord fromJson(const Json& value);
};

}  // namespace VelmorandCore
