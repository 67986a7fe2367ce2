#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/EventSource.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/LoginItem.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/RandomSource.hpp"
#include "Platform/SystemEvents.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/TimerQueue.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace Velmorand {

// A computer in virtual time: three clocks that start at 0 (the wall clock at `wallStart`), a
// main loop, power events, a user-defaults store, an app folder, a login item, a log and a
// seeded random source. Nothing moves until the test runs the world, so a day takes moments
// and the same seed gives the same transcript: one line for each effect outside the app, with
// the virtual time it happened at.
class SimWorld {
public:
    static constexpr VelmorandCore::Date standardWallStart{800'000'000};
    // More turns than this at one instant is a task that keeps re-posting itself.
    static constexpr std::uint64_t mostTurnsAtOneInstant = 1'000'000;

    explicit SimWorld(std::uint64_t seed = 1, VelmorandCore::Date wallStart = standardWallStart);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    Clock& clock();
    MainLoop& loop();
    SystemEvents& systemEvents();
    SystemLog& log();
    RandomSource& random();
    LoginItem& loginItem();
    FileStore& files();
    // The user-defaults store as the app finds it at launch: what the last good write left.
    std::unique_ptr<VelmorandCore::KeyValueStore> openKeyValueStore();

    // Runs the loop while the clocks move `span` on; everything due by then runs. Throws
    // std::runtime_error when the loop spins at one instant.
    void runFor(VelmorandCore::Seconds span);
    // Runs what is due now, without moving the clocks.
    void runDue();
    // Moves the clocks on without running the loop, as a task that takes that long would.
    void stall(VelmorandCore::Seconds span);
    // Will sleep; the loop runs on until every sleep hold ends (at most 3 s); then uptime
    // stands still while continuous time and the wall clock move `span`; continuous timers
    // that fell due run once each, in deadline order; then did wake.
    void sleepFor(VelmorandCore::Seconds span);
    // Will power off, will terminate or became active. Power-off and terminate wait for holds as
    // sleep does.
    void announce(SystemEvent event);
    // Sets the wall clock, also backwards; the other clocks do not move.
    void stepWallClock(VelmorandCore::Seconds by);

    // Faults to inject: while set, each such operation fails with the error.
    void failStoreWrites(Failure error);
    void failFiles(Failure error);
    void failLoginItem(Failure error);

    const std::vector<std::string>& transcript() const { return transcript_; }
    std::string transcriptText() const;  // the lines, each ended by a line feed
    // One line of an outside effect, stamped with the virtual time.
    void record(std::string_view line);

private:
    class SimClock;
    class SimMainLoop;
    class SimSystemEvents;
    class SimSystemLog;
    class SimRandomSource;
    class SimLoginItem;
    class SimFileStore;
    class SimKeyValueStore;

    VelmorandCore::Seconds now(TimerClock clock) const;
    void countTurn();
    void advance(VelmorandCore::Seconds span);
    bool runPostedTask();
    void runPostedTasks();
    // Runs until the uptime reaches `until`, or earlier once `stop` holds.
    void runUntil(VelmorandCore::Seconds until, const std::function<bool()>& stop);
    void deliver(SystemEvent event);
    void waitForSleepHolds();

    double uptime_ = 0;
    double continuous_ = 0;
    VelmorandCore::Date wall_;
    std::uint64_t turnsAtInstant_ = 0;
    std::deque<Task> posted_;
    TimerQueue timers_;
    EventSource<SystemEvent> events_;
    int activeHolds_ = 0;
    std::uint64_t holdRound_ = 0;
    std::uint64_t randomState_;
    std::map<std::string, std::string, std::less<>> storedValues_;
    std::map<std::string, std::string, std::less<>> files_;
    bool loginItemEnabled_ = false;
    Failure storeFailure_;
    Failure filesFailure_;
    Failure loginItemFailure_;
    std::vector<std::string> transcript_;

    std::unique_ptr<SimClock> clock_;
    std::unique_ptr<SimMainLoop> loop_;
    std::unique_ptr<SimSystemEvents> systemEvents_;
    std::unique_ptr<SimSystemLog> log_;
    std::unique_ptr<SimRandomSource> random_;
    std::unique_ptr<SimLoginItem> loginItem_;
    std::unique_ptr<SimFileStore> fileStore_;
};

}  // namespace Velmorand
