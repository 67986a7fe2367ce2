#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/shell/MachineFacts.hpp"
#include "Velmorand/shell/UsageTracker.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/reports/ReportRedactor.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/reports/ReportSections.hpp"

namespace Velmorand {

// The app and the machine as the report's "Device" block names them; read once per launch.
struct AppFacts {
    std::string version;        // empty when unknown
    std::string build;          // empty when unknown
    std::string kernelRelease;  // "6.1.0-18-amd64"
    std::string model;          // MachineFacts::hardwareModel
};

// Everything the computer's half says about this moment, read from the controllers at once.
struct MacHalfState {
    AppFacts app;
    VelmorandCore::Date wallNow;

    std::optional<VelmorandCore::ProtocolHello> phoneHello;
    bool isPaired = false;
    PhoneScanner::Link link = PhoneScanner::Link::unknown;
    VelmorandCore::MacLinkLiveness::State liveness = VelmorandCore::MacLinkLiveness::State::down;
    std::optional<VelmorandCore::HeadsUpIssue> writeChannelProblem;  // none: a write can go out
    bool cantReach = false;
    VelmorandCore::Phase phase = VelmorandCore::Phase::disarmed;

    VelmorandCore::PauseState pause;

    VelmorandCore::Settings stored;
    VelmorandCore::Settings inForce;
    bool lockNoticeEnabled = false;
    bool allowExternalPause = false;
    bool startAtLogin = false;
    bool debugLogEnabled = false;

    VelmorandCore::SensitivityLearning learning;
    VelmorandCore::PresenceProfile presence;
    VelmorandCore::FastDropState fastDrop;
    VelmorandCore::IdleLockState idleLock;
    std::optional<LockLearning::NotWatchingNote> notWatching;

    VelmorandCore::UsageSummary usage;
};

// The half's six blocks: "Device", "Link", "Pause", "Settings", "Learned levels and notes",
// "Counts". Fixed English; an integer is truncated toward zero, and a number that is not
// finite or beyond a 64-bit integer reads "?".
std::vector<VelmorandCore::ReportBlock> macHalfBlocks(const MacHalfState& state);
// The six lines of an engine `Settings`.
std::vector<std::string> engineLines(const VelmorandCore::Settings& settings);
// "-62" for -62.7; "?" for what has no such integer.
std::string integerText(double value);

// The computer's half of a problem report, built from the app's controllers at the moment it
// is asked for. It reads only. Everything it holds outlives it.
class ProblemReportHalf {
public:
    struct Sources {
        const Clock& clock;
        const FileStore& files;  // the diagnostics log
        const NetworkInfo& network;
        PhoneScanner& scanner;
        const LockCoordinator& lock;
        const LockLearning& learning;
        const Preferences& preferences;
        const UsageTracker& usage;
        AppFacts app;
        MachineFacts::UserNames user;
    };

    static constexpr std::size_t reportedLocks = 30;

    explicit ProblemReportHalf(Sources sources);

    VelmorandCore::ReportSection section() const;
    // Takes out the computer's, the user's and the phone's names, as they are now.
    VelmorandCore::ReportRedactor redactor() const;
    // What `section` is made from, at one moment.
    VelmorandCore::MacReportInput input() const;

private:
    Sources sources_;
};

}  // namespace Velmorand
