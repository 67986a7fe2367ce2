/*
 * Keeps the usage statistics in memory, loaded once from the file store at construction, and
 * writes them back as JSON. The engine's ticks add watched time and publish a new summary on each
 * counted tick. Watched time is written once enough of it has built up, while locks and answers
 * are written at once and reset that count. A subscription to system events writes any unsaved
 * watched time before sleep or termination and holds off sleep while it does so.
 */
#include "Velmorand/shell/UsageTracker.hpp"

#include <utility>

#include "VelmorandCore/support/Json.hpp"

namespace Velmorand {

using VelmorandCore::Seconds;
using VelmorandCore::UsageStats;

namespace {

// A missing file and a file that fails to decode both give default statistics, which the next save
// overwrites.
UsageStats load(const FileStore& files) {
    const auto bytes = files.read(UsageTracker::fileName);
    if (!bytes) return {};
    return VelmorandCore::decodeJson<UsageStats>(bytes.value()).value_or(UsageStats{});
}

}  // namespace

UsageTracker::UsageTracker(const Clock& clock, FileStore& files, SystemEvents& systemEvents,
                           VelmorandCore::Calendar calendar)
    : clock_(clock),
      files_(files),
      systemEvents_(systemEvents),
      calendar_(std::move(calendar)),
      stats_(load(files)),
      summary_(stats_.summary()) {
    systemObserver_ = systemEvents_.subscribe([this](SystemEvent event) {
        if (event != SystemEvent::willSleep && event != SystemEvent::willTerminate) return;
        // The file is written before the computer sleeps or the app ends.
        const SleepHold hold = systemEvents_.holdSleep();
        flush();
    });
}

void UsageTracker::tick(VelmorandCore::Phase phase, VelmorandCore::Date now, VelmorandCore::Uptime uptime) {
    // Every tick moves lastTick, so an armed tick counts only the gap since the tick before it.
    const auto last = std::exchange(lastTick_, uptime);
    if (phase != VelmorandCore::Phase::armed || !last) return;
    const Seconds gap = uptime - *last;
    // Example: ticks at uptime 100 s and 101 s count 1 s. A 12 s gap after a stall counts nothing,
    // and neither does a zero or negative gap.
    if (!(gap > Seconds(0)) || gap > longestCountedGap) return;
    stats_.recordWatched(gap, now, calendar_);
    unsavedSeconds_ += gap;
    publish();
    // With one-second ticks and `savedEvery` at 300 s, the file is written about once every 300
    // counted ticks.
    if (unsavedSeconds_ >= savedEvery) {
        unsavedSeconds_ = Seconds(0);
        save();
    }
}

void UsageTracker::recordAutomaticLock() {
    stats_.recordAutoLock(clock_.wall(), calendar_);
    publish();
    // The save below writes all the statistics, watched time included, so the count of unsaved
    // seconds starts again from zero.
    unsavedSeconds_ = Seconds(0);
    save();
}

void UsageTracker::recordAnswer(VelmorandCore::LockVerdict verdict, VelmorandCore::Date date) {
    stats_.recordAnswer(verdict == VelmorandCore::LockVerdict::good, date, calendar_);
    publish();
    unsavedSeconds_ = Seconds(0);
    save();
}

void UsageTracker::flush() {
    if (!(unsavedSeconds_ > Seconds(0))) return;
    unsavedSeconds_ = Seconds(0);
    save();
}

void UsageTracker::publish() { summary_.set(stats_.summary()); }

void UsageTracker::save() {
    const auto bytes = VelmorandCore::encodeJson(stats_);
    // When encoding fails, nothing is written; the statistics stay in memory for the next save.
    if (bytes) files_.replace(fileName, *bytes);
}

}  // namespace Velmorand
