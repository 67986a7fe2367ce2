#include "Platform/linux/X11StartupTime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(X11StartupTime, TheTimeAtTheEndOfAStartupId) {
    struct Case {
        std::string id;
        std::optional<std::uint32_t> time;
    };
    const Case cases[] = {
        {"host-12-velmorand_TIME4242", 4242u},
        {"a_TIME1_TIME77", 77u},  // the last marker counts
        {"_TIME4294967295", 4294967295u},
        {"_TIME4294967296", std::nullopt},  // beyond a server time
        {"host-12-velmorand", std::nullopt},
        {"host_TIME", std::nullopt},
        {"host_TIME12x", std::nullopt},
        {"host_TIME-5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Velmorand::startupIdTime(c.id), c.time);
    }
}

}  // namespace
