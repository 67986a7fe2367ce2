#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace VelmorandCore::test {

// CI sets VELMORAND_REQUIRE_FAKES, so that a fake service or tool that is missing there fails its
// tests instead of turning them into skips that leave the run green.
inline bool fakesRequired() {
    const char* value = std::getenv("VELMORAND_REQUIRE_FAKES");
    return value && *value && std::string_view(value) != "0";
}

inline ::testing::TestPartResult::Type missingFakeOutcome() {
    return fakesRequired() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

}  // namespace VelmorandCore::test

// In place of GTEST_SKIP() where a fake service or tool the test needs is missing; stream the reason.
#define SKIP_WITHOUT_FAKE() \
    return GTEST_MESSAGE_("a fake the test needs is missing", ::VelmorandCore::test::missingFakeOutcome())
