#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmorandCore/support/Observable.hpp"

using namespace VelmorandCore;

TEST(Observable, TellsObserversOnlyOfChanges) {
    Observable<std::optional<double>> level;
    std::vector<std::optional<double>> seen;
    const auto subscription = level.observe([&](const std::optional<double>& value) { seen.push_back(value); });
    EXPECT_FALSE(level.set(std::nullopt));
    EXPECT_TRUE(level.set(-62));
    EXPECT_FALSE(level.set(-62));
    EXPECT_TRUE(level.set(std::nullopt));
    EXPECT_EQ(seen, (std::vector<std::optional<double>>{-62, std::nullopt}));
    EXPECT_EQ(level.value(), std::nullopt);
}

TEST(Observable, SubscriptionEndsWithItsToken) {
    Observable<int> value(1);
    int told = 0;
    {
        const auto subscription = value.observe([&](int) { ++told; });
        value.set(2);
    }
    value.set(3);
    EXPECT_EQ(told, 1);

    auto first = value.observe([&](int) { ++told; });
    Subscription moved = std::move(first);
    first.cancel();  // an emptied token no longer owns the subscription
    value.set(4);
    EXPECT_EQ(told, 2);
    moved = value.observe([&](int) { told += 10; });  // replacing the token ends the old subscription
    value.set(5);
    EXPECT_EQ(told, 12);
    moved.cancel();
    value.set(6);
    EXPECT_EQ(told, 12);
}

TEST(Observable, ObserversMayUnsubscribeDuringANotification) {
    Observable<int> value;
    std::vector<std::string> calls;
    std::optional<Subscription> first, second, third;
    first = value.observe([&](int) {
        calls.push_back("first");
        first.reset();  // itself, while it runs
        third.reset();  // one not yet called in this round
    });
    second = value.observe([&](int) { calls.push_back("second"); });
    third = value.observe([&](int) { calls.push_back("third"); });
    value.set(1);
    value.set(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(Observable, ObserversAddedDuringANotificationWaitForTheNextChange) {
    Observable<int> value;
    std::vector<int> late;
    std::vector<Subscription> added;
    const auto adder = value.observe([&](int) {
        if (!added.empty()) return;
        // Enough to make the list move in memory.
        for (int i = 0; i < 20; ++i) added.push_back(value.observe([&](int v) { late.push_back(v); }));
    });
    value.set(1);
    EXPECT_TRUE(late.empty());
    value.set(2);
    EXPECT_EQ(late, std::vector<int>(20, 2));
}

TEST(Observable, EveryObserverEndsWithTheNewestValue) {
    Observable<int> value;
    std::vector<int> lastSeen(3, 0);
    const auto a = value.observe([&](int v) {
        lastSeen[0] = v;
        if (v == 1) value.set(2);  // a correction from inside the round
    });
    const auto b = value.observe([&](int v) { lastSeen[1] = v; });
    const auto c = value.observe([&](int v) { lastSeen[2] = v; });
    value.set(1);
    EXPECT_EQ(lastSeen, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(value.value(), 2);
}

TEST(Observable, OwnerMayGoAwayBeforeOrDuringANotification) {
    Subscription outlives;
    {
        Observable<int> value;
        outlives = value.observe([](int) {});
    }
    outlives.cancel();

    auto owner = std::make_unique<Observable<std::string>>("start");
    std::vector<std::string> seen;
    const auto dropper = owner->observe([&](const std::string& v) {
        seen.push_back(v);
        owner.reset();
    });
    const auto after = owner->observe([&](const std::string& v) { seen.push_back(v); });
    owner->set("changed");
    EXPECT_EQ(seen, (std::vector<std::string>{"changed", "changed"}));
}

TEST(Observable, AnInPlaceChangeAlwaysTellsObservers) {
    Observable<std::vector<int>> samples;
    std::vector<std::vector<int>> seen;
    const auto subscription = samples.observe([&](const std::vector<int>& value) { seen.push_back(value); });
    samples.modify([](std::vector<int>& value) { value.push_back(-60); });
    samples.modify([](std::vector<int>&) {});  // a step that changed nothing is still told
    EXPECT_FALSE(samples.set({-60}));
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{-60}, {-60}}));
    EXPECT_EQ(samples.value(), std::vector<int>{-60});
}
