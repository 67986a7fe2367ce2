#include "VelmorandCore/link/FeedbackOutbox.hpp"
#include "VelmorandCore/support/Lists.hpp"
#include "VelmorandCore/support/StoredJson.hpp"

#include <algorithm>

namespace VelmorandCore {

void FeedbackOutbox::add(const LockFeedbackMessage& message) {
    remove(message.lockID);
    pending.push_back(message);
    keepNewest(pending, limit);
}

void FeedbackOutbox::remove(std::uint16_t lockID) {
    std::erase_if(pending, [&](const LockFeedbackMessage& m) { return m.lockID == lockID; });
}

FeedbackOutbox FeedbackOutbox::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, FeedbackOutbox{});
}

void FeedbackOutbox::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

Json FeedbackOutbox::toJson() const {
    Json object = Json::object();
    object["pending"] = json::arrayOf(pending, [](const LockFeedbackMessage& message) { return message.toJson(); });
    return object;
}

FeedbackOutbox FeedbackOutbox::fromJson(const Json& value) {
    return {json::readArray<LockFeedbackMessage>(value, "pending", LockFeedbackMessage::fromJson, limit)};
}

}  // namespace VelmorandCore
