#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/link/SettingsRequest.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using C = SettingsChange;
using Kind = SettingsRequest::Kind;

SettingsRequest change(std::uint8_t seq, C c) { return {seq, Kind::change(c)}; }

}  // namespace

TEST(SettingsRequest, EncodesAndDecodes) {
    struct Case {
        SettingsRequest request;
        const char* bytes;
    };
    const Case cases[] = {
        {change(9, {C::LockLevel{-75}}), "11 02 09 02 B5"},
        {{1, Kind::refresh()}, "11 02 01 00 00"},
        {change(255, {C::UndoLearned{}}), "11 02 FF 05 01"},
        {change(5, {C::Paused{true}}), "11 02 05 01 01"},
        {change(6, {C::Paused{false}}), "11 02 06 01 00"},
        {change(7, {C::LockNotice{false}}), "11 02 07 03 00"},
        {change(8, {C::LearnFromFeedback{true}}), "11 02 08 04 01"},
        {change(2, {C::LockLevel{-90}}), "11 02 02 02 A6"},
        {change(2, {C::LockLevel{-60}}), "11 02 02 02 C4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.request.encode(), hex(c.bytes)) << c.bytes;
        EXPECT_EQ(SettingsRequest::decode(hex(c.bytes)), c.request) << c.bytes;
    }
    EXPECT_EQ(change(3, {C::LockLevel{-200}}).encode(), hex("11 02 03 02 80"));
    EXPECT_EQ(change(3, {C::LockLevel{200}}).encode(), hex("11 02 03 02 7F"));
    EXPECT_EQ((SettingsRequest{0, Kind::refresh()}.encode()), hex("11 02 00 00 00"));  // not checked on the way out
}

TEST(SettingsRequest, RefusesWhatARequestCannotBe) {
    const char* const bad[] = {
        "11 02 00 00 00",     // seq 0
        "11 02 01 06 00",     // kind 6
        "11 02 01 00 01",     // refresh with a value
        "11 02 01 01 02",     // a switch of 2
        "11 02 01 03 02",     // lock notice 2
        "11 02 01 04 FF",     // learning 255
        "11 02 01 02 C5",     // -59
        "11 02 01 02 A5",     // -91
        "11 02 01 02 7F",     // 127
        "11 02 01 05 00",     // undo without 1
        "11 02 01 00",        // 4 bytes
        "11 02 01 00 00 00",  // 6 bytes
        "11 01 01 00 00",     // version 1
        "12 02 01 00 00",
    };
    for (const auto* frame : bad) EXPECT_FALSE(SettingsRequest::decode(hex(frame))) << frame;
}

TEST(SettingsRequest, LockLevelRange) {
    EXPECT_TRUE(SettingsLimits::lockLevelRange.contains(-90));
    EXPECT_TRUE(SettingsLimits::lockLevelRange.contains(-60));
    EXPECT_FALSE(SettingsLimits::lockLevelRange.contains(-91));
    EXPECT_FALSE(SettingsLimits::lockLevelRange.contains(-59));
}
