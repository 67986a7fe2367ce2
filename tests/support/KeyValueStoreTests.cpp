#include <gtest/gtest.h>

#include "VelmorandCore/support/KeyValueStore.hpp"
#include "common/InMemoryKeyValueStore.hpp"

using namespace VelmorandCore;

TEST(KeyValueStore, ReadsBooleansStrictlyAndLeniently) {
    struct Case {
        std::optional<std::string> bytes;
        std::optional<bool> stored;
        bool coerced;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {"true", true, true},
        {"false", false, false},
        {" true", true, true},
        {"1", std::nullopt, true},
        {"0", std::nullopt, false},
        {"-0.5", std::nullopt, true},
        {"\"YES\"", std::nullopt, true},
        {"\"yes\"", std::nullopt, true},
        {"\"true\"", std::nullopt, true},
        {"\"  +007\"", std::nullopt, true},
        {"\"-0y\"", std::nullopt, true},
        {"\"000\"", std::nullopt, false},
        {"\"NO\"", std::nullopt, false},
        {"\"\"", std::nullopt, false},
        {"\"+-1\"", std::nullopt, false},  // one sign only
        {"\"x1\"", std::nullopt, false},
        {"YES", std::nullopt, false},  // not JSON at all
        {"{not json", std::nullopt, false},
        {"[true]", std::nullopt, false},
        {"null", std::nullopt, false},
    };
    for (const auto& c : cases) {
        InMemoryKeyValueStore store;
        if (c.bytes) store.setData("k", *c.bytes);
        SCOPED_TRACE(c.bytes.value_or("(missing)"));
        EXPECT_EQ(storedBool(store, "k"), c.stored);
        EXPECT_EQ(coercedBool(store, "k"), c.coerced);
    }
}

TEST(KeyValueStore, WritesBooleansAndTextsAsJson) {
    InMemoryKeyValueStore store;
    setBool(store, "b", true);
    EXPECT_EQ(store.data("b"), "true");
    setBool(store, "b", false);
    EXPECT_EQ(store.data("b"), "false");

    setText(store, "t", "say \"hi\"\n");
    EXPECT_EQ(store.data("t"), R"("say \"hi\"\n")");
    EXPECT_EQ(storedText(store, "t"), "say \"hi\"\n");
    EXPECT_FALSE(storedBool(store, "t"));

    setText(store, "bad", "a\xff");
    EXPECT_EQ(storedText(store, "bad"), "a\xEF\xBF\xBD");

    EXPECT_FALSE(storedText(store, "b"));
    EXPECT_FALSE(storedText(store, "missing"));
}
