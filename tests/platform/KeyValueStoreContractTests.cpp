/*
 * Runs one contract for key-value stores against both backends through a harness. The harness
 * opens stores, breaks and mends the storage, and reads the store's log. The tests check that
 * arbitrary bytes survive reopening, that changes and removals persist, that a failed write keeps
 * the value, logs once and is retried, and that writes held back with `holdWrites` go out together
 * at the last release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Platform/CachedKeyValueStore.hpp"
#include "platform/PlatformHarness.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;

class KeyValueStoreContract : public ContractTest {};

TEST_P(KeyValueStoreContract, AnyBytesComeBackAsTheyWereAlsoAfterReopening) {
    // Values that are not valid JSON, have a leading space, hold a NUL byte (the length argument
    // keeps it) or are empty must all come back byte for byte.
    const std::map<std::string, std::string> values = {
        {"broken", "{not json"},
        {"blank", " true"},
        {"object", R"({"a":1})"},
        {"spaced", "{ \"b\" : [1, 2.50] }"},
        {"text", R"("YES")"},
        {"binary", std::string("\xff\x00\x01z", 4)},
        {"empty", ""},
        {"settings", R"({"armDelay":5,"farDelay":10,"farThreshold":-60.5,"nearThreshold":-54})"},
    };
    {
        auto store = harness->openStore();
        for (const auto& [key, bytes] : values) store->setData(key, bytes);
        for (const auto& [key, bytes] : values) EXPECT_EQ(store->data(key), bytes) << key;
    }
    const auto reopened = harness->openStore();
    for (const auto& [key, bytes] : values) EXPECT_EQ(reopened->data(key), bytes) << key;
    // The text "YES" is no stored bool, but coercion reads it as true.
    EXPECT_FALSE(storedBool(*reopened, "text"));
    EXPECT_TRUE(coercedBool(*reopened, "text"));
    EXPECT_EQ(storedBool(*reopened, "blank"), true);
    EXPECT_FALSE(reopened->data("missing"));
}

TEST_P(KeyValueStoreContract, ChangesAndRemovalsLast) {
    {
        auto store = harness->openStore();
        setBool(*store, "kept", true);
        setBool(*store, "changed", true);
        setBool(*store, "changed", false);
        setText(*store, "gone", "x");
        store->remove("gone");
        // Removing a key that was never set is harmless.
        store->remove("never there");
    }
    const auto reopened = harness->openStore();
    EXPECT_EQ(storedBool(*reopened, "kept"), true);
    EXPECT_EQ(storedBool(*reopened, "changed"), false);
    EXPECT_FALSE(reopened->data("gone"));
}

TEST_P(KeyValueStoreContract, AFailedWriteKeepsTheValueLogsOnceAndIsRetried) {
    auto store = harness->openStore();
    setText(*store, "before", "saved");
    harness->breakStore();
    setText(*store, "during", "one");
    setText(*store, "during", "two");
    EXPECT_EQ(storedText(*store, "during"), "two");
    const auto log = harness->storeLog();
    // Two failed writes give a single log line.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto& line) { return line.find("Could not save settings") != std::string::npos; }),
              1);
    harness->mendStore();
    // Once mended, the pending value reaches storage by a retry without any new set, so this polls
    // fresh stores until one reads "two".
    EXPECT_TRUE(harness->runUntil([&] { return storedText(*harness->openStore(), "during") == "two"; }));
    EXPECT_EQ(storedText(*harness->openStore(), "before"), "saved");
    EXPECT_EQ(storedText(*store, "during"), "two");
}

// A run of changes under a hold is written once, at the last release; the values read as
// changed all along.
TEST_P(KeyValueStoreContract, HeldChangesAreWrittenTogetherAtTheLastRelease) {
    auto store = harness->openStore();
    // A reference cast throws `std::bad_cast` when the backend's store is not a
    // `CachedKeyValueStore`.
    auto& writes = dynamic_cast<CachedKeyValueStore&>(*store);
    setText(*store, "before", "saved");
    writes.holdWrites();
    // Holds nest: two holds need two releases before anything is written.
    writes.holdWrites();
    setText(*store, "during", "one");
    setText(*store, "during", "two");
    store->remove("before");
    EXPECT_EQ(storedText(*store, "during"), "two");
    // Storage still has the value removed under the hold.
    EXPECT_EQ(storedText(*harness->openStore(), "before"), "saved");
    writes.releaseWrites();
    // After the first of two releases, nothing has been written yet.
    EXPECT_FALSE(harness->openStore()->data("during"));
    writes.releaseWrites();
    const auto reopened = harness->openStore();
    EXPECT_EQ(storedText(*reopened, "during"), "two");
    EXPECT_FALSE(reopened->data("before"));
    writes.releaseWrites();  // one release too many changes nothing
    setText(*store, "after", "at once");
    // With no hold left, a change is written at once.
    EXPECT_EQ(storedText(*harness->openStore(), "after"), "at once");
}

INSTANTIATE_FOR_BOTH_BACKENDS(KeyValueStoreContract);
