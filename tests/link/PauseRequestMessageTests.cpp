#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/link/PauseRequestMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {
using R = PauseRequestMessage;
}

TEST(PauseRequestMessage, Encodes) {
    struct Case {
        R request;
        const char* bytes;
    };
    const Case cases[] = {
        {{R::Pause{}}, "14 01 01 00 00 00"},       {{R::Pause{0}}, "14 01 01 00 00 00"},  // the same as open-ended
        {{R::Pause{-3}}, "14 01 01 00 00 00"},     {{R::Pause{60}}, "14 01 01 00 3C 01"},
        {{R::Pause{70'000}}, "14 01 01 FF FF 01"}, {{R::Extend{30}}, "14 01 03 00 1E 00"},
        {{R::Extend{-1}}, "14 01 03 00 00 00"},    {{R::Resume{}}, "14 01 02 00 00 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.request.encode(), hex(c.bytes)) << c.bytes;
}

TEST(PauseRequestMessage, Decodes) {
    struct Case {
        const char* bytes;
        std::optional<R> request;
    };
    const Case cases[] = {
        {"14 01 01 00 3C 01", R{R::Pause{60}}},  {"14 01 01 00 3C 00", R{R::Pause{60}}},  // the flag is not consulted
        {"14 01 01 00 00 01", R{R::Pause{}}},    {"14 01 01 05 A0 01", R{R::Pause{1'440}}},
        {"14 01 03 00 1E 00", R{R::Extend{30}}}, {"14 01 02 00 00 00", R{R::Resume{}}},
        {"14 01 01 05 A1 01", std::nullopt},                                           // 1,441 minutes
        {"14 01 03 05 A1 00", std::nullopt},     {"14 01 02 00 01 00", std::nullopt},  // a resume with minutes
        {"14 01 03 00 00 00", std::nullopt},                                           // an extension by nothing
        {"14 01 01 00 3C 02", std::nullopt},                                           // flag byte 2
        {"14 01 00 00 3C 01", std::nullopt},     {"14 01 04 00 3C 01", std::nullopt},
        {"14 02 01 00 3C 01", std::nullopt},     {"14 01 01 00 3C 01 00", std::nullopt},  // 7 bytes
        {"14 01 01 00 3C", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(R::decode(hex(c.bytes)), c.request) << c.bytes;
}
