#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/link/SettingsMirror.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using C = SettingsChange;

MacSettingsState macState(std::uint8_t ackedSeq = 0) {
    return {.lockNotice = true, .learnFromFeedback = true, .lockLevel = -75, .ackedSeq = ackedSeq, .macName = "Mac"};
}

constexpr Date after(double seconds) { return t0 + Seconds(seconds); }

}  // namespace

TEST(SettingsMirror, WithoutAStateNothingIsShownOrAsked) {
    SettingsMirror mirror;
    EXPECT_EQ(mirror.shownState(), std::nullopt);
    EXPECT_EQ(mirror.request({C::Paused{true}}, t0), std::nullopt);
    EXPECT_EQ(mirror.lastSeq(), 0);
    EXPECT_FALSE(mirror.hasPending());
}

TEST(SettingsMirror, PendingChangeIsShownUntilItExpires) {
    SettingsMirror mirror(macState());
    const auto request = mirror.request({C::Paused{true}}, t0);
    EXPECT_EQ(request, (SettingsRequest{1, SettingsRequest::Kind::change({C::Paused{true}})}));
    EXPECT_TRUE(mirror.shownState()->paused);
    EXPECT_FALSE(mirror.state()->paused);

    mirror.receive(macState(0));  // the computer has had no request yet
    EXPECT_TRUE(mirror.shownState()->paused);
    mirror.expire(after(2.9));
    EXPECT_TRUE(mirror.shownState()->paused);
    mirror.expire(after(3));
    EXPECT_FALSE(mirror.shownState()->paused);
    EXPECT_FALSE(mirror.hasPending());
}

TEST(SettingsMirror, ExpiryKeepsAChangeFromTheFuture) {
    SettingsMirror mirror(macState());
    mirror.request({C::LockNotice{false}}, after(10));
    mirror.expire(t0);
    EXPECT_TRUE(mirror.hasPending());
}

TEST(SettingsMirror, AcknowledgementEndsThePendingChange) {
    SettingsMirror mirror(macState());
    mirror.request({C::Paused{true}}, t0);
    auto acknowledged = macState(1);
    acknowledged.lockLevel = -70;
    mirror.receive(acknowledged);
    EXPECT_FALSE(mirror.hasPending());
    EXPECT_EQ(mirror.shownState(), acknowledged);  // the computer's value, whatever it is
}

TEST(SettingsMirror, AcknowledgementCountsAcrossTheWrap) {
    struct Case {
        std::uint8_t acked;
        bool kept;
    };
    const Case cases[] = {{72, true}, {71, false}, {200, false}, {199, true}, {0, true}, {201, false}, {1, false}};
    for (const auto& c : cases) {
        SettingsMirror mirror(macState());
        for (int i = 0; i < 199; ++i) mirror.refreshRequest();
        ASSERT_EQ(mirror.request({C::LockLevel{-80}}, t0)->seq, 200);
        mirror.receive(macState(c.acked));
        EXPECT_EQ(mirror.hasPending(), c.kept) << int(c.acked);
    }
}

TEST(SettingsMirror, SequenceNumbersSkipZero) {
    SettingsMirror mirror(macState());
    EXPECT_EQ(mirror.refreshRequest(), (SettingsRequest{1, SettingsRequest::Kind::refresh()}));
    for (int i = 0; i < 253; ++i) mirror.refreshRequest();
    EXPECT_EQ(mirror.lastSeq(), 254);
    EXPECT_EQ(mirror.request({C::LockLevel{-80}}, t0)->seq, 255);
    EXPECT_EQ(mirror.request({C::LockLevel{-81}}, t0)->seq, 1);
    EXPECT_EQ(mirror.shownState()->lockLevel, -81);
}

TEST(SettingsMirror, AskingForWhatIsShownAsksNothing) {
    SettingsMirror mirror(macState());
    EXPECT_EQ(mirror.request({C::LockLevel{-75}}, t0), std::nullopt);
    EXPECT_EQ(mirror.request({C::LockNotice{true}}, t0), std::nullopt);
    EXPECT_EQ(mirror.request({C::LearnFromFeedback{true}}, t0), std::nullopt);
    EXPECT_EQ(mirror.request({C::Paused{false}}, t0), std::nullopt);
    EXPECT_EQ(mirror.request({C::UndoLearned{}}, t0), std::nullopt);  // nothing to undo
    EXPECT_EQ(mirror.lastSeq(), 0);
    EXPECT_FALSE(mirror.hasPending());

    auto learned = macState();
    learned.learnedChangeAt = Date::fromUnix(1'700'000'000);
    mirror.receive(learned);
    EXPECT_EQ(mirror.request({C::UndoLearned{}}, t0)->seq, 1);
    EXPECT_EQ(mirror.shownState()->learnedChangeAt, std::nullopt);
    EXPECT_EQ(mirror.request({C::UndoLearned{}}, t0), std::nullopt);  // until the first one ends
    mirror.clearPending();
    EXPECT_EQ(mirror.request({C::UndoLearned{}}, t0)->seq, 2);
}

TEST(SettingsMirror, ALaterRequestReplacesThePendingOneOfItsSetting) {
    SettingsMirror mirror(macState());
    mirror.request({C::LockLevel{-80}}, t0);
    mirror.request({C::LockNotice{false}}, t0);
    mirror.request({C::LockLevel{-85}}, after(1));
    auto shown = macState();
    shown.lockLevel = -85;
    shown.lockNotice = false;
    EXPECT_EQ(mirror.shownState(), shown);

    mirror.receive(macState(2));  // acknowledges the lock notice, not the second level (3)
    shown.lockNotice = true;
    shown.ackedSeq = 2;
    EXPECT_EQ(mirror.shownState(), shown);
    mirror.expire(after(3.5));  // the first level's time would have run out; the second's has not
    EXPECT_EQ(mirror.shownState(), shown);
}

TEST(SettingsMirror, StoresOnlyTheState) {
    InMemoryKeyValueStore store;
    SettingsMirror().save(store, "mirror");
    EXPECT_EQ(store.data("mirror"), std::nullopt);

    SettingsMirror mirror(macState(4));
    mirror.request({C::Paused{true}}, t0);
    mirror.save(store, "mirror");
    EXPECT_EQ(SettingsMirror::load(store, "mirror"), SettingsMirror(macState(4)));

    SettingsMirror().save(store, "mirror");  // without a state the stored one stays
    EXPECT_EQ(SettingsMirror::load(store, "mirror").state(), macState(4));

    store.setData("mirror", R"({"paused":true})");
    EXPECT_EQ(SettingsMirror::load(store, "mirror"), SettingsMirror());
    EXPECT_EQ(SettingsMirror::load(store, "other"), SettingsMirror());

    auto undefined = macState();
    undefined.learnedChangeAt = Date{kNaN};
    SettingsMirror(undefined).save(store, "mirror");  // cannot be encoded: the store keeps what it had
    EXPECT_EQ(store.data("mirror"), R"({"paused":true})");
}
