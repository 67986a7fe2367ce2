/*
 * Checks recentLockRows, which builds one row per lock from the recent locks that SignalGraphModel
 * gathers out of the lock-learning store. The fixture files locks through learning->recordLock at
 * chosen ages. It formats each row's time as its signed offset in whole seconds from the simulated
 * wall clock, so "-1200" means 1200 s ago. Each test calls launch() before filing locks or reading
 * rows.
 */
#include "Velmorand/views/RecentLockRows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Velmorand/link/LearningWorld.hpp"
#include "Velmorand/views/SignalGraphModel.hpp"

namespace Velmorand {
namespace {

using VelmorandCore::LockVerdict;
using VelmorandCore::Seconds;
using VelmorandCore::Settings;

class RecentLockRowsTest : public test::LearningWorld {
protected:
    // Gathers with standard settings at the simulated clock's current uptime and wall time. Then
    // maps each lock time to its offset from now, truncated by int.
    std::vector<RecentLockRow> rows() {
        const auto now = world.clock().uptime();
        const auto in =
            SignalGraphModel::gather(*learning, {.settings = Settings::standard()}, now, world.clock().wall());
        return recentLockRows(in.recentLocks, [this](VelmorandCore::Date at) {
            return std::to_string(int((at - world.clock().wall()).count()));
        });
    }
    // Files a lock secondsAgo before now with fixed signal values. lead, when given, is the
    // heads-up lead time the row should report.
    void file(std::string reason, double secondsAgo, std::optional<double> lead = std::nullopt) {
        learning->recordLock({.reason = std::move(reason),
                              .at = world.clock().wall() - Seconds(secondsAgo),
                              .settings = Settings::standard(),
                              .smoothed = -80,
                              .raw = -82,
                              .headsUpLead = lead});
    }
};

// Early warnings are no locks; of the rest the newest ten show, oldest first.
TEST_F(RecentLockRowsTest, NewestTenLocksOldestFirstWithoutEarlyWarnings) {
    launch();
    // Twelve locks from 1200 s to 100 s ago, with the fourth and the twelfth as early warnings.
    // Ten real locks remain, so all of them show, without the -900 and -100 entries.
    for (int i = 0; i < 12; ++i) file(i == 3 || i == 11 ? "earlyWarning" : "signalFar", 1200 - i * 100);
    const auto times = [this] {
        std::vector<std::string> when;
        for (const auto& row : rows()) when.push_back(row.when);
        return when;
    };
    EXPECT_EQ(times(), (std::vector<std::string>{"-1200", "-1100", "-1000", "-800", "-700", "-600", "-500", "-400",
                                                 "-300", "-200"}));
    // An eleventh real lock pushes the oldest, -1200, out of the ten.
    file("signalFar", 50);
    EXPECT_EQ(times(), (std::vector<std::string>{"-1100", "-1000", "-800", "-700", "-600", "-500", "-400", "-300",
                                                 "-200", "-50"}));
}

TEST_F(RecentLockRowsTest, OnlyEarlyWarningsGiveNoRows) {
    launch();
    file("earlyWarning", 10);
    file("earlyWarning", 5);
    EXPECT_TRUE(rows().empty());
}

TEST_F(RecentLockRowsTest, RowsShowOnlyTheLinesTheirLockHas) {
    launch();
    // A 4.5 s lead reads as 5 seconds and a -1 lead as no heads-up, while no lead gives no
    // heads-up line. connectionLost gets no reason line.
    file("signalFar", 30, 4.5);
    file("connectionLost", 20);
    file("fastDrop", 10, -1);
    auto shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].headsUp, "A heads-up went out 5 seconds before.");
    EXPECT_TRUE(shown[0].reason);
    EXPECT_FALSE(shown[1].reason);
    EXPECT_FALSE(shown[1].headsUp);
    EXPECT_EQ(shown[2].headsUp, "No heads-up went out.");
    EXPECT_FALSE(shown[0].answer);

    // An answer that arrives later shows on the same row.
    learning->handleFeedback(shown[0].id, LockVerdict::good);
    learning->handleFeedback(shown[2].id, LockVerdict::mistake);
    shown = rows();
    EXPECT_EQ(shown[0].answer, "I walked away");
    EXPECT_EQ(shown[2].answer, "I was still at my computer");
}

TEST(RecentLocksText, HeaderAndItsState) {
    EXPECT_EQ(RecentLocksText::header(), "Recent locks");
    EXPECT_EQ(RecentLocksText::state(false), "Collapsed");
    EXPECT_EQ(RecentLocksText::state(true), "Expanded");
}

}  // namespace
}  // namespace Velmorand
