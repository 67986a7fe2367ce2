#pragma once

#include <optional>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/SystemEvents.hpp"
#include "Velmorand/link/UsageRecorder.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/reports/UsageStats.hpp"
#include "VelmorandCore/support/Calendar.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace Velmorand {

// The owner of the usage statistics ("usage-stats.json" in the app folder). Watched time is the
// time between one-second ticks while the engine is armed; it is saved every `savedEvery` of it,
// on quit and before sleep, and every lock or answer is saved at once. Days are calendar days
// in the user's time zone. Save errors are dropped: the next save tries again.
class UsageTracker final : public UsageRecorder {
public:
    static constexpr std::string_view fileName = "usage-stats.json";
    // A longer gap between ticks (a stalled loop) never counts as watching.
    static constexpr VelmorandCore::Seconds longestCountedGap{5};
    static constexpr VelmorandCore::Seconds savedEvery{300};

    // Loads the file strictly; a missing or unreadable one gives empty statistics and is
    // replaced at the next save.
    UsageTracker(const Clock& clock, FileStore& files, SystemEvents& systemEvents, VelmorandCore::Calendar calendar);
    UsageTracker(const UsageTracker&) = delete;
    UsageTracker& operator=(const UsageTracker&) = delete;

    const VelmorandCore::Observable<VelmorandCore::UsageSummary>& summary() const override { return summary_; }

    void tick(VelmorandCore::Phase phase, VelmorandCore::Date now, VelmorandCore::Uptime uptime) override;
    void recordAutomaticLock() override;
    void recordAnswer(VelmorandCore::LockVerdict verdict, VelmorandCore::Date date) override;
    // Saves watched time not saved yet; nothing when there is none.
    void flush();

private:
    void publish();
    void save();

    const Clock& clock_;
    FileStore& files_;
    SystemEvents& systemEvents_;
    VelmorandCore::Calendar calendar_;
    VelmorandCore::UsageStats stats_;
    VelmorandCore::Observable<VelmorandCore::UsageSummary> summary_;
    std::optional<VelmorandCore::Uptime> lastTick_;
    VelmorandCore::Seconds unsavedSeconds_{0};
    VelmorandCore::Subscription systemObserver_;
};

}  // namespace Velmorand
