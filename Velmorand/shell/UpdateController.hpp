#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/Updater.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// The app's one owner of updates: turns what the updater does into one status for the About
// section and a notice when a newer build is ready. A check the app starts is a probe, which
// only asks; installing is a background check whose ready build is installed at once. Every
// wait ends in a time-out on the continuous clock, so a sleep counts towards it.
class UpdateController {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    static constexpr VelmorandCore::Seconds probeTimeout{45};
    static constexpr VelmorandCore::Seconds installTimeout{180};

    struct CheckStatus {
        enum class Kind { failed, installFailed, idle, checking, upToDate, available, installing };
        Kind kind = Kind::idle;
        std::string message;  // why, for the two failures

        bool operator==(const CheckStatus&) const = default;
    };

    // The notice that a newer build is ready; each one shown is new, also for the same version.
    struct ReadyNotice {
        std::string version;
        std::uint64_t serial = 0;

        bool operator==(const ReadyNotice&) const = default;
    };

    // Automatic checks run only while the user allows them; off by default.
    static constexpr std::string_view automaticChecksKey = "checkForUpdatesAutomatically";

    struct Ports {
        MainLoop& loop;
        const Clock& clock;
        VelmorandCore::KeyValueStore& defaults;
    };

    // Without an updater (no feed configured) checks and installs do nothing. `runningBuild`:
    // the build number, "0" when there is none.
    UpdateController(Ports ports, Updater* updater, std::string runningBuild);
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Without one there is nothing to check or install, and About offers neither.
    bool hasUpdater() const { return updater_ != nullptr; }
    const Observable<std::optional<std::string>>& readyVersion() const { return readyVersion_; }
    const Observable<CheckStatus>& checkStatus() const { return checkStatus_; }
    const Observable<std::optional<VelmorandCore::Date>>& lastChecked() const { return lastChecked_; }
    const Observable<bool>& probing() const { return probing_; }
    const Observable<std::optional<std::string>>& availableVersion() const { return availableVersion_; }
    const Observable<std::optional<ReadyNotice>>& notice() const { return notice_; }
    bool canInstallNow() const { return static_cast<bool>(installNow_); }
    // The user's consent to automatic checks, as stored when the controller was made and as the
    // About section's toggle changes it.
    const Observable<bool>& automaticChecks() const { return automaticChecks_; }
    void setAutomaticChecks(bool allowed);

    // One probe at a time. An automatic one runs only while the user allows automatic checks.
    void checkForUpdates(bool automatic);
    // "Check for updates…": the notice when a build is ready, installing when one is known.
    void primaryAction();
    void install();
    // Closes the current notice and shows a new one for the version.
    void showReadyNotice(const std::string& version);
    // The notice's buttons: both close it; opening the page runs the install action.
    void openDownloadPage();
    void later();

private:
    void finishProbe(const std::optional<Updater::Error>& error);
    void cycleFinished(Updater::CheckKind kind, const std::optional<Updater::Error>& error);
    void prepareInstall(const Updater::Item& item, Task installNow);

    Ports ports_;
    Updater* updater_;
    std::string runningBuild_;
    Observable<std::optional<std::string>> readyVersion_;
    Observable<CheckStatus> checkStatus_;
    Observable<std::optional<VelmorandCore::Date>> lastChecked_;
    Observable<bool> probing_{false};
    bool probeFoundUpdate_ = false;
    std::int64_t probeID_ = 0;
    Task installNow_;
    Observable<std::optional<std::string>> availableVersion_;
    bool installWhenReady_ = false;
    std::int64_t installID_ = 0;
    std::optional<std::string> announcedVersion_;
    Observable<std::optional<ReadyNotice>> notice_;
    Observable<bool> automaticChecks_;
    std::uint64_t noticeSerial_ = 0;
    Lifetime lifetime_;
};

// The texts of the ready notice for a version.
struct UpdateNoticeTexts {
    std::string title;
    std::string headline;
    std::string body;
    std::string later;
    std::string open;  // the default button
};
UpdateNoticeTexts updateNoticeTexts(const std::string& version);

}  // namespace Velmorand
