#include "VelmorandCore/link/FeedbackOutbox.hpp"

#include <algorithm>

namespace VelmorandCore {

void FeedbackOutbox::add(const LockFeedbackMessage& message) {
    remove(message.lockID);
    pending.push_back(message);
    if (pending.size() > limit) {
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pending.size() - limit));
    }
}

void FeedbackOutbox::remove(std::uint16_t lockID) {
    std::erase_if(pending, [&](const LockFeedbackMessage& m) { return m.lockID == lockID; });
}

FeedbackOutbox FeedbackOutbox::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, FeedbackOutbox{});
}

void FeedbackOutbox::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

Json FeedbackOutbox::toJson() const {
    Json list = Json::array();
    for (const auto& message : pending) list.push_back(message.toJson());
    Json object = Json::object();
    object["pending"] = std::move(list);
    return object;
}

FeedbackOutbox FeedbackOutbox::fromJson(const Json& value) {
    const Json& list = json::member(value, "pending");
    if (!list.is_array()) throw DecodeError("not an array");
    FeedbackOutbox outbox;
    for (const auto& entry : list) outbox.pending.push_back(LockFeedbackMessage::fromJson(entry));
    return outbox;
}

}  // namespace VelmorandCore
