#include "Velmorand/views/AgentInstructionsPresenter.hpp"

#include <gtest/gtest.h>

#include "Platform/sim/SimDesktop.hpp"

namespace Velmorand {
namespace {

using VelmorandCore::Seconds;

class AgentInstructionsTest : public ::testing::Test {
protected:
    SimWorld world;
    SimClipboard clipboard{world};
    AgentInstructionsPresenter presenter{world.loop(), clipboard};
};

TEST_F(AgentInstructionsTest, CopyPutsTheWholeBlockOnTheClipboard) {
    EXPECT_EQ(presenter.buttonTitle(), "Copy");
    presenter.copy();
    const std::string& text = clipboard.text();
    EXPECT_EQ(text.size(), 472u);
    EXPECT_EQ(text, AgentInstructionsPresenter::texts().block);
    EXPECT_EQ(presenter.buttonTitle(), "Copied");
}

// Each copy resets on its own timer: the first copy's reset ends "Copied" for both.
TEST_F(AgentInstructionsTest, CopiedEndsTwoSecondsAfterTheFirstOfTwoCopies) {
    presenter.copy();
    world.runFor(Seconds(1));
    presenter.copy();
    world.runFor(Seconds(0.9));
    EXPECT_EQ(presenter.buttonTitle(), "Copied");
    world.runFor(Seconds(0.1));
    EXPECT_EQ(presenter.buttonTitle(), "Copy");
    world.runFor(Seconds(1.5));
    EXPECT_EQ(presenter.buttonTitle(), "Copy");
}

// The reset counts the time the computer slept.
TEST_F(AgentInstructionsTest, ASleepCountsTowardsTheReset) {
    presenter.copy();
    world.sleepFor(Seconds(60));
    world.runDue();
    EXPECT_FALSE(presenter.copied().value());
}

}  // namespace
}  // namespace Velmorand
