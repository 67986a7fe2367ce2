#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

const Date lockedAt = march1;

LockContext newLock() {
    return LockContext(7, lockedAt, ContextReason::lock(LockReason::signalFar), Settings::standard(), -80.25, -82,
                       "time,event,rssi,smoothed,phase,idle\n", std::nullopt, std::nullopt, Seconds(4.5), std::nullopt);
}

LockContext answeredLock() {
    auto context =
        LockContext(65535, lockedAt, ContextReason::lock(LockReason::idleAway), Settings::macDefault(), std::nullopt,
                    std::nullopt, "time,event,rssi,smoothed,phase,idle\n0,tick,,,armed\n", LockVerdict::mistake,
                    FeedbackOutcome::movedFarther(4), Seconds(-1), HeadsUpIssue::notReady, Seconds(2.5));
    context.changeKept = true;
    return context;
}

}  // namespace

TEST(LockContext, NewLockLeavesItsAbsentFieldsOut) {
    const auto context = newLock();
    EXPECT_EQ(context.changeKept, std::nullopt);
    const auto text = encodeJson(context, DateForm::secondsSince2001);
    ASSERT_TRUE(text);
    const auto object = *json::parse(*text);
    EXPECT_EQ(object, Json::parse(R"({"id":7,"at":794045730,"reason":"signalFar",
        "settings":{"nearThreshold":-65,"farThreshold":-75,"armDelay":5,"farDelay":10,"reconnectWait":15,"unlockGrace":0},
        "smoothed":-80.25,"raw":-82,"trace":"time,event,rssi,smoothed,phase,idle\n","headsUpLead":4.5})"));
}

TEST(LockContext, DateFollowsTheContainer) {
    const auto context = answeredLock();
    const auto stored = *json::parse(*encodeJson(context, DateForm::secondsSince2001));
    const auto journaled = *json::parse(*encodeJson(context, DateForm::iso8601));
    EXPECT_EQ(stored["at"], 794045730);
    EXPECT_EQ(journaled["at"], "2026-03-01T08:15:30Z");
    EXPECT_EQ(journaled["verdict"], 1);
    EXPECT_EQ(journaled["outcome"], Json::parse(R"({"movedFarther":{"by":4}})"));
    EXPECT_EQ(journaled["headsUpIssue"], "notReady");
    EXPECT_EQ(journaled["changeKept"], true);

    for (const auto form : {DateForm::secondsSince2001, DateForm::iso8601}) {
        for (const auto& original : {newLock(), answeredLock()}) {
            const auto decoded = decodeJson<LockContext>(*encodeJson(original, form), form);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(*decoded, original);
            EXPECT_EQ(decoded->id(), original.id());
        }
    }
    // Each container reads only its own form.
    EXPECT_EQ(decodeJson<LockContext>(*encodeJson(context, DateForm::iso8601), DateForm::secondsSince2001),
              std::nullopt);
}

TEST(LockContext, DecodesOnlyWithItsRequiredKeys) {
    const auto full = *json::parse(*encodeJson(answeredLock(), DateForm::secondsSince2001));
    for (const char* key : {"id", "at", "reason", "settings", "trace"}) {
        auto object = full;
        object.erase(key);
        EXPECT_EQ(decodeJsonValue<LockContext>(object, DateForm::secondsSince2001), std::nullopt) << key;
    }
    for (const char* key :
         {"smoothed", "raw", "verdict", "outcome", "headsUpLead", "headsUpIssue", "lockCardDelay", "changeKept"}) {
        auto object = full;
        object.erase(key);
        EXPECT_TRUE(decodeJsonValue<LockContext>(object, DateForm::secondsSince2001)) << key;
    }
    struct Case {
        const char* key;
        Json value;
    };
    const Case unreadable[] = {
        {"id", 65536},         {"id", -1},
        {"id", 1.5},           {"reason", 3},
        {"trace", nullptr},    {"verdict", 3},
        {"outcome", "thanks"}, {"headsUpIssue", "NotReady"},
        {"changeKept", 1},     {"settings", Json::object()},
        {"smoothed", "-80"},
    };
    for (const auto& c : unreadable) {
        auto object = full;
        object[c.key] = c.value;
        EXPECT_EQ(decodeJsonValue<LockContext>(object, DateForm::secondsSince2001), std::nullopt) << c.key;
    }
}

TEST(LockContext, NonFiniteNumberStoresNothing) {
    auto context = newLock();
    context.lockCardDelay = Seconds(std::numeric_limits<double>::infinity());
    EXPECT_EQ(encodeJson(context, DateForm::iso8601), std::nullopt);
}

TEST(ContextReason, ReadsEachKnownTextOnceAndKeepsAnyOther) {
    struct Case {
        const char* text;
        ContextReason reason;
    };
    const Case cases[] = {
        {"signalFar", ContextReason::lock(LockReason::signalFar)},
        {"connectionLost", ContextReason::lock(LockReason::connectionLost)},
        {"fastDrop", ContextReason::lock(LockReason::fastDrop)},
        {"idleAway", ContextReason::lock(LockReason::idleAway)},
        {"adaptiveLevel", ContextReason::lock(LockReason::adaptiveLevel)},
        {"earlyWarning", ContextReason::tag(ContextReason::Tag::earlyWarning)},
        {"test", ContextReason::tag(ContextReason::Tag::testNotice)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContextReason::fromText(c.text), c.reason) << c.text;
        EXPECT_EQ(c.reason.text(), c.text);
    }

    // Texts that name nothing known stay exactly as they were, and name no rule.
    for (const char* text : {"", "SignalFar", "signalFar ", "manual lock", "\xff"}) {
        const auto other = ContextReason::fromText(text);
        EXPECT_EQ(other.text(), text);
        EXPECT_EQ(other.lockReason(), std::nullopt);
        EXPECT_FALSE(other.is(ContextReason::Tag::earlyWarning) || other.is(ContextReason::Tag::testNotice));
    }
}

TEST(LockContext, AnotherReasonTextRoundTripsUnchanged) {
    auto context = newLock();
    context.reason = ContextReason::fromText("chosen by the app");
    for (const auto form : {DateForm::secondsSince2001, DateForm::iso8601}) {
        const auto text = encodeJson(context, form);
        ASSERT_TRUE(text);
        EXPECT_EQ((*json::parse(*text))["reason"], "chosen by the app");
        EXPECT_EQ(decodeJson<LockContext>(*text, form), context);
    }
}
