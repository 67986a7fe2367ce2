/*
 * Drives a deterministic virtual world. It keeps three clocks in seconds, a first-in first-out
 * queue of posted tasks and a timer queue, and serves the clock, loop, events, log, random
 * numbers, login item, files and settings as views over that shared state. `runUntil` runs posted
 * tasks first, then the earliest timer on either clock, moving time forward between them.
 * `sleepFor` moves only the continuous and wall clocks. Each action is stamped into the
 * transcript, and `countTurn` throws once too many turns pass without time moving.
 */
#include "Platform/sim/SimWorld.hpp"

#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "Platform/CachedKeyValueStore.hpp"

namespace Velmorand {

using VelmorandCore::ContinuousInstant;
using VelmorandCore::Date;
using VelmorandCore::Seconds;
using VelmorandCore::Uptime;

namespace {

std::string secondsText(double seconds) {
    char buffer[64];
    // Fixed notation with three decimals: 1.5 gives "1.500".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3).ptr;
    return std::string(buffer, end);
}

}  // namespace

class SimWorld::SimClock final : public Clock {
public:
    explicit SimClock(const SimWorld& world) : world_(world) {}
    Uptime uptime() const override { return Uptime(Seconds(world_.uptime_)); }
    ContinuousInstant continuous() const override { return ContinuousInstant(Seconds(world_.continuous_)); }
    Date wall() const override { return world_.wall_; }
    // The continuous clock starts at the boot, as CLOCK_BOOTTIME does.
    std::optional<Date> bootTime() const override { return world_.wall_ - Seconds(world_.continuous_); }

private:
    const SimWorld& world_;
};

class SimWorld::SimMainLoop final : public MainLoop {
public:
    explicit SimMainLoop(SimWorld& world) : world_(world) {}
    // Tasks are appended at the back and `runPostedTask` takes them from the front, so they run in
    // the order they were posted.
    void post(Task task) override { world_.posted_.push_back(std::move(task)); }
    TimerId after(TimerClock clock, Seconds delay, Task task) override {
        return world_.timers_.add(clock, world_.now(clock), delay, std::move(task));
    }
    TimerId every(TimerClock clock, Seconds period, Task task) override {
        return world_.timers_.addRepeating(clock, world_.now(clock), period, std::move(task));
    }
    void cancel(TimerId timer) override { world_.timers_.cancel(timer); }
    // The work takes a turn of its own, as if a thread did it while the loop went on.
    void runInBackground(Task work, Task done) override {
        // The work and its `done` run on separate turns, and tasks posted in between run before
        // `done`.
        post([this, work = std::move(work), done = std::move(done)]() mutable {
            work();
            post(std::move(done));
        });
    }

private:
    SimWorld& world_;
};

class SimWorld::SimSystemEvents final : public SystemEvents {
public:
    explicit SimSystemEvents(SimWorld& world) : world_(world) {}
    VelmorandCore::Subscription subscribe(std::function<void(SystemEvent)> handler) override {
        return world_.events_.subscribe(std::move(handler));
    }
    // A hold counts for the coming sleep or power-off only; one taken before an earlier sleep has
    // lapsed with it.
    SleepHold holdSleep() override {
        // The release checks the round it was taken in. After `waitForSleepHolds` bumps
        // `holdRound_` and zeroes the count, releasing a stale hold leaves the count alone instead
        // of pushing it below zero.
        ++world_.activeHolds_;
        return SleepHold([&world = world_, round = world_.holdRound_] {
            if (world.holdRound_ == round) --world.activeHolds_;
        });
    }

private:
    SimWorld& world_;
};

class SimWorld::SimSystemLog final : public SystemLog {
public:
    explicit SimSystemLog(SimWorld& world) : world_(world) {}
    void info(std::string_view subsystem, std::string_view category, std::string_view text) override {
        world_.record("log " + oneLine(subsystem) + "/" + oneLine(category) + ": " + oneLine(text));
    }

private:
    SimWorld& world_;
};

// SplitMix64: small, fully specified, the same numbers on every platform.
class SimWorld::SimRandomSource final : public RandomSource {
public:
    explicit SimRandomSource(std::uint64_t& state) : state_(state) {}

protected:
    // The state is the world's `randomState_`, held by reference, so the seed alone fixes every
    // number drawn.
    std::uint64_t nextWord() override {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t& state_;
};

class SimWorld::SimLoginItem final : public LoginItem {
public:
    explicit SimLoginItem(SimWorld& world) : world_(world) {}
    bool isEnabled() const override { return world_.loginItemEnabled_; }
    Failure enable() override { return set(true); }
    Failure disable() override { return set(false); }

private:
    Failure set(bool enabled) {
        const std::string what = enabled ? "login item: enable" : "login item: disable";
        // A failure is recorded and leaves the enabled flag unchanged.
        if (world_.loginItemFailure_) {
            world_.record(what + " failed: " + world_.loginItemFailure_->text);
            return world_.loginItemFailure_;
        }
        world_.loginItemEnabled_ = enabled;
        world_.record(what);
        return std::nullopt;
    }

    SimWorld& world_;
};

class SimWorld::SimFileStore final : public FileStore {
public:
    explicit SimFileStore(SimWorld& world) : world_(world) {}

    // Without a copy: the debug log asks for its size before every line.
    Result<std::uint64_t> size(std::string_view name) const override {
        // Returns a pointer into the world's map, so the size is read without copying the bytes.
        const auto bytes = find(name);
        if (!bytes) return bytes.error();
        return static_cast<std::uint64_t>(bytes.value()->size());
    }

    Result<std::string> read(std::string_view name) const override {
        const auto bytes = find(name);
        if (!bytes) return bytes.error();
        return *bytes.value();
    }

    Failure append(std::string_view name, std::string_view bytes) override {
        return change("append " + std::string(name) + " (" + std::to_string(bytes.size()) + " bytes)", {name}, [&] {
            // `operator[]` creates a missing file as empty first, so appending to an absent name
            // creates it.
            world_.files_[std::string(name)] += bytes;
            return Failure();
        });
    }

    Failure replace(std::string_view name, std::string_view bytes) override {
        return change("replace " + std::string(name) + " (" + std::to_string(bytes.size()) + " bytes)", {name}, [&] {
            world_.files_.insert_or_assign(std::string(name), std::string(bytes));
            return Failure();
        });
    }

    Failure remove(std::string_view name) override {
        // Removing a missing file fails with ENOENT, and that failure is recorded like any other.
        return change("remove " + std::string(name), {name}, [&]() -> Failure {
            const auto it = world_.files_.find(name);
            if (it == world_.files_.end()) return SystemError::fromErrno(ENOENT);
            world_.files_.erase(it);
            return std::nullopt;
        });
    }

    Failure move(std::string_view from, std::string_view to) override {
        // Both names are checked. An existing target is overwritten; moving a file onto its own
        // name erases it and inserts it again with the same bytes.
        return change("move " + std::string(from) + " to " + std::string(to), {from, to}, [&]() -> Failure {
            const auto it = world_.files_.find(from);
            if (it == world_.files_.end()) return SystemError::fromErrno(ENOENT);
            auto bytes = std::move(it->second);
            world_.files_.erase(it);
            world_.files_.insert_or_assign(std::string(to), std::move(bytes));
            return std::nullopt;
        });
    }

private:
    Result<const std::string*> find(std::string_view name) const {
        // Checks run in order: name shape, then injected failure, then existence, so a bad name is
        // reported even while files fail.
        if (!isPlainFileName(name)) return notAPlainName();
        if (world_.filesFailure_) return *world_.filesFailure_;
        const auto it = world_.files_.find(name);
        if (it == world_.files_.end()) return SystemError::fromErrno(ENOENT);
        return &it->second;
    }

    template <class Apply>
    Failure change(const std::string& what, std::initializer_list<std::string_view> names, Apply apply) {
        // A bad name returns before anything is recorded, so it leaves no transcript line.
        for (const auto name : names) {
            if (!isPlainFileName(name)) return notAPlainName();
        }
        // With an injected failure, `apply` is never run and the files are untouched, but the
        // attempt is still recorded as failed.
        auto failure = world_.filesFailure_ ? world_.filesFailure_ : apply();
        world_.record("files: " + what + (failure ? " failed: " + failure->text : ""));
        return failure;
    }

    SimWorld& world_;
};

class SimWorld::SimKeyValueStore final : public CachedKeyValueStore {
public:
    explicit SimKeyValueStore(SimWorld& world)
        : CachedKeyValueStore(world.storedValues_, *world.loop_, *world.log_, standardRetryDelay), world_(world) {}

protected:
    Failure persist(const Values& values, std::string_view change) override {
        // On failure `storedValues_` keeps its old contents, so a store opened later still sees
        // the last values that were persisted.
        if (world_.storeFailure_) {
            world_.record("settings: " + std::string(change) + " failed: " + world_.storeFailure_->text);
            return world_.storeFailure_;
        }
        world_.storedValues_ = values;
        world_.record("settings: " + std::string(change));
        return std::nullopt;
    }
    std::string place() const override { return "the simulated store"; }

private:
    SimWorld& world_;
};

SimWorld::SimWorld(std::uint64_t seed, Date wallStart)
    : wall_(wallStart),
      randomState_(seed),
      clock_(std::make_unique<SimClock>(*this)),
      loop_(std::make_unique<SimMainLoop>(*this)),
      systemEvents_(std::make_unique<SimSystemEvents>(*this)),
      log_(std::make_unique<SimSystemLog>(*this)),
      random_(std::make_unique<SimRandomSource>(randomState_)),
      loginItem_(std::make_unique<SimLoginItem>(*this)),
      fileStore_(std::make_unique<SimFileStore>(*this)) {}

SimWorld::~SimWorld() = default;

Clock& SimWorld::clock() { return *clock_; }
MainLoop& SimWorld::loop() { return *loop_; }
SystemEvents& SimWorld::systemEvents() { return *systemEvents_; }
SystemLog& SimWorld::log() { return *log_; }
RandomSource& SimWorld::random() { return *random_; }
LoginItem& SimWorld::loginItem() { return *loginItem_; }
FileStore& SimWorld::files() { return *fileStore_; }

std::unique_ptr<VelmorandCore::KeyValueStore> SimWorld::openKeyValueStore() {
    return std::make_unique<SimKeyValueStore>(*this);
}

Seconds SimWorld::now(TimerClock clock) const { return Seconds(clock == TimerClock::uptime ? uptime_ : continuous_); }

void SimWorld::countTurn() {
    // The count is reset only by a real move of time in `advance` or `sleepFor`; a task that keeps
    // reposting itself at one instant ends in this exception.
    if (++turnsAtInstant_ > mostTurnsAtOneInstant) {
        throw std::runtime_error("the simulated loop ran a million turns at uptime " + secondsText(uptime_) +
                                 " without time moving on");
    }
}

void SimWorld::advance(Seconds span) {
    // `!(span > 0)` rejects zero, negative and NaN spans alike, so time never goes backwards and
    // the turn count is not reset.
    if (!(span.count() > 0)) return;
    uptime_ += span.count();
    continuous_ += span.count();
    wall_ = wall_ + span;
    turnsAtInstant_ = 0;
}

bool SimWorld::runPostedTask() {
    if (posted_.empty()) return false;
    auto task = std::move(posted_.front());
    posted_.pop_front();
    countTurn();
    task();
    return true;
}

void SimWorld::runPostedTasks() {
    while (runPostedTask()) {
    }
}

// `stop` is checked before every turn. Posted tasks always run before any timer, and time moves
// only when the queue is empty.
void SimWorld::runUntil(Seconds until, const std::function<bool()>& stop) {
    for (;;) {
        if (stop && stop()) return;
        if (runPostedTask()) continue;
        // While awake both clocks move together, so the timer with the shortest wait is next.
        std::optional<TimerQueue::Due> next;
        Seconds wait{};
        for (const auto clock : {TimerClock::uptime, TimerClock::continuous}) {
            const auto due = timers_.next(clock);
            if (!due) continue;
            const auto dueIn = due->deadline - now(clock);
            // Both clocks run at the same rate here, so the smaller wait is the earlier timer; on
            // equal waits the lower `order` wins. Example: at uptime 10, an uptime timer due at
            // 10.2 and a continuous timer due in 0.2 with the lower order, the continuous one runs
            // first.
            if (!next || dueIn < wait || (dueIn == wait && due->order < next->order)) {
                next = due;
                wait = dueIn;
            }
        }
        // With no timer, or the next one past `until`, time moves to `until` and the run ends; an
        // `until` already in the past moves nothing, since `advance` ignores such spans.
        if (!next || Seconds(uptime_) + wait > until) {
            advance(until - Seconds(uptime_));
            return;
        }
        advance(wait);
        // Rounding must not leave the timer a hair short of its deadline.
        auto& reading = next->clock == TimerClock::uptime ? uptime_ : continuous_;
        // Both clocks were moved by the same double amount, so the one the timer is on may land
        // just short of its deadline; this raises it to the deadline exactly.
        if (reading < next->deadline.count()) reading = next->deadline.count();
        countTurn();
        timers_.runIfDue(next->id, now(next->clock));
    }
}

void SimWorld::runFor(Seconds span) { runUntil(Seconds(uptime_) + span, nullptr); }

// Runs posted tasks and timers whose wait is already zero or less, without moving time.
void SimWorld::runDue() { runUntil(Seconds(uptime_), nullptr); }

// Time moves but nothing runs; timers that became overdue run on the next run call.
void SimWorld::stall(Seconds span) { advance(span); }

void SimWorld::deliver(SystemEvent event) {
    record(std::string(VelmorandCore::toText(event)));
    // The event is stamped now, but subscribers hear it on a later turn.
    loop_->post([this, event] { events_.emit(event); });
}

void SimWorld::waitForSleepHolds() {
    // The posted `willSleep` or power-off event must reach its handlers before counting holds, or
    // none would be taken yet.
    runPostedTasks();  // the handlers take their holds
    runUntil(Seconds(uptime_) + longestSleepHold, [this] { return activeHolds_ <= 0; });
    // Holds still active after `longestSleepHold` are written off: the round bump makes their
    // later release do nothing.
    if (activeHolds_ > 0) record("sleep holds ran out");
    ++holdRound_;
    activeHolds_ = 0;
}

// Uptime stands still while asleep. Only continuous-clock timers due at wake run here, before
// `didWake`; uptime timers keep waiting.
void SimWorld::sleepFor(Seconds span) {
    deliver(SystemEvent::willSleep);
    waitForSleepHolds();
    record("asleep for " + secondsText(span.count()) + " s");
    if (span.count() > 0) {
        continuous_ += span.count();
        wall_ = wall_ + span;
        turnsAtInstant_ = 0;
    }
    for (const auto& due : timers_.dueAt(TimerClock::continuous, now(TimerClock::continuous))) {
        countTurn();
        timers_.runIfDue(due.id, now(TimerClock::continuous));
    }
    deliver(SystemEvent::didWake);
    runPostedTasks();
}

void SimWorld::announce(SystemEvent event) {
    deliver(event);
    // Power-off and termination wait for holds as sleep does; any other event only drains the
    // posted tasks.
    if (event == SystemEvent::willPowerOff || event == SystemEvent::willTerminate) {
        waitForSleepHolds();
    } else {
        runPostedTasks();
    }
}

void SimWorld::stepWallClock(Seconds by) {
    // Only the wall clock moves; timers run on uptime or continuous time and are unaffected.
    wall_ = wall_ + by;
    record("wall clock stepped by " + secondsText(by.count()) + " s");
}

void SimWorld::failStoreWrites(Failure error) { storeFailure_ = std::move(error); }
void SimWorld::failFiles(Failure error) { filesFailure_ = std::move(error); }
void SimWorld::failLoginItem(Failure error) { loginItemFailure_ = std::move(error); }

void SimWorld::record(std::string_view line) {
    // Each line starts with continuous time, then uptime, so sleeps show as gaps between the two.
    transcript_.push_back(secondsText(continuous_) + " (up " + secondsText(uptime_) + ") " + std::string(line));
}

std::string SimWorld::transcriptText() const {
    std::string text;
    for (const auto& line : transcript_) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace Velmorand
