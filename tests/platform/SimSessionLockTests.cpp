#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimSessionLock.hpp"

using namespace Velmorand;
using VelmorandCore::Seconds;

TEST(SimSessionLock, AnswersComeOnALaterTurnAndTheLockAfterItsDelay) {
    SimWorld world;
    SimSessionLock session{world};
    session.setLockDelay(Seconds(0.6));
    std::vector<std::string> heard;
    const auto subscription =
        session.subscribe([&](SessionNotice notice) { heard.emplace_back(VelmorandCore::toText(notice)); });
    std::optional<Failure> answer;
    session.lockSessionNow([&](Failure failure) { answer = failure; });
    EXPECT_FALSE(answer.has_value());
    world.runDue();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);  // asked, so available
    world.runFor(Seconds(0.5));
    EXPECT_FALSE(session.isLocked());
    world.runFor(Seconds(0.1));
    EXPECT_TRUE(session.isLocked());
    session.userUnlocks();
    world.runDue();
    EXPECT_EQ(heard, (std::vector<std::string>{"locked", "unlocked"}));
    EXPECT_NE(world.transcriptText().find("session: lock now"), std::string::npos);
}

TEST(SimSessionLock, IdleTimeCountsFromTheLastInputAndUnknownIsNone) {
    SimWorld world;
    SimIdleTime idle{world};
    EXPECT_EQ(idle.secondsSinceInput(), std::nullopt);
    world.runFor(Seconds(3));
    idle.inputNow();
    world.runFor(Seconds(7));
    EXPECT_EQ(idle.secondsSinceInput(), Seconds(7));
    idle.forget();
    EXPECT_EQ(idle.secondsSinceInput(), std::nullopt);
}
