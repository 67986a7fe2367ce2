#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/UsageTracker.hpp"
#include "VelmorandCore/support/Json.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

struct Tick {
    Phase phase;
    double uptime;
};

class UsageTrackerTest : public ::testing::Test {
protected:
    std::unique_ptr<SimWorld> world = std::make_unique<SimWorld>();
    std::unique_ptr<UsageTracker> tracker;

    void launch(std::string_view zone = "UTC") {
        tracker = std::make_unique<UsageTracker>(world->clock(), world->files(), world->systemEvents(), Calendar(zone));
    }
    void tick(Phase phase, double uptime) { tracker->tick(phase, world->clock().wall(), uptimeAt(uptime)); }
    void armedTicks(double from, double to) {
        for (double t = from; t <= to; ++t) tick(Phase::armed, t);
    }
    long saves() const {
        return std::count_if(world->transcript().begin(), world->transcript().end(), [](const std::string& line) {
            return line.find("files: replace usage-stats.json") != std::string::npos;
        });
    }
    UsageStats stored() const {
        const auto bytes = world->files().read(UsageTracker::fileName);
        return bytes ? decodeJson<UsageStats>(bytes.value()).value() : UsageStats{};
    }
};

}  // namespace

TEST_F(UsageTrackerTest, CountsTheGapsBetweenArmedTicksOfAtMostFiveSeconds) {
    using enum Phase;
    struct Case {
        const char* name;
        std::vector<Tick> ticks;
        double watched;
    };
    const Case cases[] = {
        {"first counts nothing, then 1 s, a 6 s gap nothing, a 5 s gap",
         {{armed, 0}, {armed, 1}, {armed, 7}, {armed, 12}},
         6},
        {"ticks while not armed move the last tick",
         {{armed, 0}, {paused, 1}, {paused, 4}, {grace, 8}, {disarmed, 9}, {armed, 10}},
         1},
        {"uptime standing still or going back counts nothing", {{armed, 5}, {armed, 5}, {armed, 3}, {armed, 3.5}}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.reset();
        world = std::make_unique<SimWorld>();
        launch();
        for (const auto& t : c.ticks) tick(t.phase, t.uptime);
        tracker->flush();
        EXPECT_EQ(stored().total.watchedSeconds, Seconds(c.watched));
        EXPECT_EQ(stored().days.at(UsageStats::dayKey(world->clock().wall(), Calendar("UTC"))).watchedSeconds,
                  Seconds(c.watched));
    }
}

TEST_F(UsageTrackerTest, SavesAfterEachFiveMinutesWatchedAndFlushesOnlyWhatIsUnsaved) {
    launch();
    armedTicks(1, 300);
    EXPECT_EQ(saves(), 0);
    tick(Phase::armed, 301);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(stored().total.watchedSeconds, Seconds(300));
    tracker->flush();
    EXPECT_EQ(saves(), 1);
    tick(Phase::armed, 302);
    tracker->flush();
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(stored().total.watchedSeconds, Seconds(301));
}

TEST_F(UsageTrackerTest, FlushesBeforeSleepAndQuit) {
    launch();
    armedTicks(0, 10);
    world->sleepFor(Seconds(60));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(stored().total.watchedSeconds, Seconds(10));
    world->announce(SystemEvent::becameActive);
    world->announce(SystemEvent::willTerminate);  // nothing unsaved
    EXPECT_EQ(saves(), 1);
    armedTicks(11, 13);
    world->announce(SystemEvent::willTerminate);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(stored().total.watchedSeconds, Seconds(13));
    for (const auto& line : world->transcript()) EXPECT_EQ(line.find("holds ran out"), std::string::npos) << line;
}

TEST_F(UsageTrackerTest, LocksCountTodayInTheUsersZoneAndAnswersTheDayTheyAreAbout) {
    // 23:59:59 on 1 March in New York is already 2 March in UTC.
    world = std::make_unique<SimWorld>(1, parseIso8601("2026-03-01T23:59:59-05:00").value());
    launch("America/New_York");
    tracker->recordAutomaticLock();
    tracker->recordAnswer(LockVerdict::good, parseIso8601("2026-02-27T12:00:00Z").value());
    tracker->recordAnswer(LockVerdict::mistake, world->clock().wall());
    EXPECT_EQ(saves(), 3);
    const auto days = stored().days;
    EXPECT_EQ(days.at("2026-03-01"), (UsageStats::Day{.autoLocks = 1, .mistakes = 1}));
    EXPECT_EQ(days.at("2026-02-27"), (UsageStats::Day{.confirmed = 1}));
    EXPECT_EQ(days.size(), 2u);
}

TEST_F(UsageTrackerTest, SummaryAnnouncesOnlyChanges) {
    launch();
    std::vector<UsageSummary> heard;
    const auto subscription = tracker->summary().observe([&](const UsageSummary& s) { heard.push_back(s); });
    for (int i = 0; i < 4; ++i) tracker->recordAutomaticLock();
    armedTicks(0, 3);
    EXPECT_EQ(heard.size(), 2u);  // locks are shown from the third on
    EXPECT_EQ(tracker->summary().value(), UsageSummary{.locks = 4});
    launch();
    EXPECT_EQ(tracker->summary().value(), UsageSummary{.locks = 4});  // as saved
}

TEST_F(UsageTrackerTest, AnUnreadableFileGivesEmptyStatisticsAndIsReplacedAtTheNextSave) {
    const char* unreadable[] = {
        "{not json",
        R"({"days": {}})",
        R"({"days": {}, "total": {"autoLocks": 1.5, "mistakes": 0, "confirmed": 0, "watchedSeconds": 0}})",
        R"({"days": {}, "total": {"autoLocks": 9, "mistakes": 0, "confirmed": 0, "watchedSeconds": "10"}})",
        R"({"days": [], "total": {"autoLocks": 9, "mistakes": 0, "confirmed": 0, "watchedSeconds": 10}})",
    };
    for (const auto* bytes : unreadable) {
        SCOPED_TRACE(bytes);
        tracker.reset();
        world = std::make_unique<SimWorld>();
        world->files().replace(UsageTracker::fileName, bytes);
        launch();
        EXPECT_EQ(tracker->summary().value(), UsageSummary{});
        EXPECT_EQ(saves(), 1);  // the fixture's own write; loading writes nothing
        tracker->recordAutomaticLock();
        EXPECT_EQ(stored().total, UsageStats::Day{.autoLocks = 1});
    }
}
