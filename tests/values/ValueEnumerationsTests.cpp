#include <gtest/gtest.h>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/values/HeadsUpAnswer.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

using namespace VelmorandCore;

TEST(ValueEnumerations, StoredForms) {
    EXPECT_EQ(json::enumeration(LockVerdict::mistake), Json(1));
    EXPECT_EQ(json::toEnumeration<LockVerdict>(Json(2)), LockVerdict::good);
    EXPECT_THROW(json::toEnumeration<LockVerdict>(Json(3)), DecodeError);
    EXPECT_THROW(json::toEnumeration<LockVerdict>(Json("good")), DecodeError);

    EXPECT_EQ(fromText<HeadsUpIssue>("tooOld"), HeadsUpIssue::tooOld);
    EXPECT_EQ(fromText<HeadsUpIssue>("TooOld"), std::nullopt);
    EXPECT_EQ(explanation(HeadsUpIssue::noticeOff), "the notice is switched off");
    EXPECT_THROW(json::toEnumeration<HeadsUpIssue>(Json("later")), DecodeError);

    EXPECT_EQ(fromRaw<HeadsUpAnswer>(4), HeadsUpAnswer::dontLockThisTime);
    EXPECT_EQ(fromRaw<HeadsUpAnswer>(0), std::nullopt);
    EXPECT_EQ(fromRaw<HeadsUpAnswer>(5), std::nullopt);
}
