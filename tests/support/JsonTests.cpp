#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/StoredJson.hpp"
#include "common/InMemoryKeyValueStore.hpp"

using namespace VelmorandCore;

namespace {

// A small value with every kind of field the codec layer handles.
struct Sample {
    double level = 0;
    std::optional<double> extra;
    int count = 0;
    bool flag = false;
    std::optional<Date> at;

    Json toJson(DateForm form = DateForm::secondsSince2001) const {
        Json j = Json::object();
        j["level"] = json::number(level);
        json::putOptional(j, "extra", extra);
        j["count"] = count;
        j["flag"] = flag;
        json::putOptionalDate(j, "at", at, form);
        return j;
    }
    static Sample fromJson(const Json& j, DateForm form = DateForm::secondsSince2001) {
        return {json::readDouble(j, "level"), json::readOptionalDouble(j, "extra"), json::readInteger<int>(j, "count"),
                json::readBool(j, "flag"), json::readOptionalDate(j, "at", form)};
    }
    bool operator==(const Sample&) const = default;
};

}  // namespace

TEST(Json, WritesWholeNumbersWithoutFractionAndLeavesAbsentOptionalsOut) {
    EXPECT_EQ(encodeJson(Sample{-75, std::nullopt, 3, true, std::nullopt}), R"({"count":3,"flag":true,"level":-75})");
    EXPECT_EQ(encodeJson(Sample{-66.8, 0.5, 0, false, Date{12}}),
              R"({"at":12,"count":0,"extra":0.5,"flag":false,"level":-66.8})");
    EXPECT_EQ(encodeJson(Sample{1, std::nullopt, 0, false, Date{0}}, DateForm::iso8601),
              R"({"at":"2001-01-01T00:00:00Z","count":0,"flag":false,"level":1})");
}

TEST(Json, NonFiniteNumberFailsTheWholeEncoding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(encodeJson(Sample{nan}), std::nullopt);
    EXPECT_EQ(encodeJson(Sample{0, inf}), std::nullopt);
    EXPECT_EQ(encodeJson(Sample{0, std::nullopt, 0, false, Date{nan}}), std::nullopt);
}

TEST(Json, DecodingIsStrict) {
    struct Case {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {R"({"level":-75,"count":3,"flag":true})", true},
        {R"({"level":-75,"count":3.0,"flag":true,"unknown":1})", true},
        {R"({"level":-75,"count":3,"flag":true,"extra":null})", true},
        {R"({"count":3,"flag":true})", false},                 // missing key
        {R"({"level":"-75","count":3,"flag":true})", false},   // wrong type
        {R"({"level":-75,"count":3.5,"flag":true})", false},   // fraction in an integer
        {R"({"level":-75,"count":3e10,"flag":true})", false},  // out of range
        {R"({"level":-75,"count":3,"flag":1})", false},        // Bool that is a number
        {R"({"level":1e400,"count":3,"flag":true})", false},   // not finite
        {R"([1,2])", false},
        {"{\"level\":-75,\"count\":3,\"flag\":true,\"x\":\"\xff\"}", false},  // invalid UTF-8
        {"", false},
        {R"({"level":-75,"count":3,"flag":true} trailing)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeJson<Sample>(c.text).has_value(), c.readable) << c.text;
    }
}

TEST(Json, IsoDatesWithFractionsDoNotDecode) {
    EXPECT_TRUE(
        decodeJson<Sample>(R"({"level":1,"count":0,"flag":false,"at":"2026-03-01T08:15:30Z"})", DateForm::iso8601));
    EXPECT_FALSE(
        decodeJson<Sample>(R"({"level":1,"count":0,"flag":false,"at":"2026-03-01T08:15:30.250Z"})", DateForm::iso8601));
    EXPECT_FALSE(decodeJson<Sample>(R"({"level":1,"count":0,"flag":false,"at":12})", DateForm::iso8601));
}

TEST(KeyValueStore, LoadGivesTheFallbackForMissingOrUnreadableValues) {
    InMemoryKeyValueStore store;
    const Sample fallback{-1};
    EXPECT_EQ(loadJson(store, "k", fallback), fallback);
    store.setData("k", "{not json");
    EXPECT_EQ(loadJson(store, "k", fallback), fallback);
    const Sample stored{-60.5, 2, 7, true};
    EXPECT_TRUE(saveJson(store, "k", stored));
    EXPECT_EQ(loadJson(store, "k", fallback), stored);
    EXPECT_FALSE(saveJson(store, "k", Sample{std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_EQ(loadJson(store, "k", fallback), stored);  // a failed save keeps what was there
    store.remove("k");
    EXPECT_EQ(store.data("k"), std::nullopt);
}
