#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "VelmorandCore/link/FeedbackOutbox.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"

using namespace VelmorandCore;

TEST(FeedbackOutbox, KeepsTheNewestAnswerPerLock) {
    FeedbackOutbox outbox;
    for (std::uint16_t id = 1; id <= 21; ++id) outbox.add({id, LockVerdict::mistake});
    ASSERT_EQ(outbox.pending.size(), 20u);
    EXPECT_EQ(outbox.pending.front().lockID, 2);
    EXPECT_EQ(outbox.pending.back().lockID, 21);

    outbox.add({7, LockVerdict::good});
    EXPECT_EQ(outbox.pending.size(), 20u);
    EXPECT_EQ(outbox.pending.back(), (LockFeedbackMessage{7, LockVerdict::good}));
    EXPECT_EQ(std::count_if(outbox.pending.begin(), outbox.pending.end(), [](const auto& m) { return m.lockID == 7; }),
              1);

    outbox.remove(7);
    outbox.remove(999);
    EXPECT_EQ(outbox.pending.size(), 19u);
    EXPECT_EQ(outbox.pending[4].lockID, 6);
    EXPECT_EQ(outbox.pending[5].lockID, 8);
}

TEST(FeedbackOutbox, LoadsWhatWasSavedAndNothingElse) {
    InMemoryKeyValueStore store;
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), FeedbackOutbox{});

    FeedbackOutbox outbox;
    outbox.add({3, LockVerdict::good});
    outbox.add({1, LockVerdict::mistake});
    outbox.save(store, "outbox");
    EXPECT_EQ(Json::parse(*store.data("outbox")),
              Json::parse(R"({"pending":[{"lockID":3,"verdict":2},{"lockID":1,"verdict":1}]})"));
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), outbox);

    store.setData("outbox", R"({"pending":[{"lockID":3,"verdict":3}]})");
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), FeedbackOutbox{});
    store.setData("outbox", R"({"pending":{}})");
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), FeedbackOutbox{});

    // A stored outbox past the limit keeps its newest answers.
    FeedbackOutbox oversized;
    for (std::uint16_t id = 1; id <= 30; ++id) oversized.pending.push_back({id, LockVerdict::good});
    oversized.save(store, "outbox");
    const auto loaded = FeedbackOutbox::load(store, "outbox");
    ASSERT_EQ(loaded.pending.size(), 20u);
    EXPECT_EQ(loaded.pending.front().lockID, 11);
    EXPECT_EQ(loaded.pending.back().lockID, 30);
}
