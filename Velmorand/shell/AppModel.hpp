#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/CardWindow.hpp"
#include "Platform/Clipboard.hpp"
#include "Platform/Clock.hpp"
#include "Platform/CrashReportFolder.hpp"
#include "Platform/DesktopSettings.hpp"
#include "Platform/FileRevealer.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/IdleTime.hpp"
#include "Platform/KeepAwake.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/LoginItem.hpp"
#include "Platform/MailComposer.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Platform/RandomSource.hpp"
#include "Platform/ReportFiles.hpp"
#include "Platform/RssiSource.hpp"
#include "Platform/SessionLock.hpp"
#include "Platform/SystemEvents.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/Updater.hpp"
#include "Platform/UrlOpener.hpp"
#include "Velmorand/link/LockControl.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/shell/CrashReporter.hpp"
#include "Velmorand/shell/DebugLogFile.hpp"
#include "Velmorand/shell/DiagnosticsLog.hpp"
#include "Velmorand/shell/MacSetup.hpp"
#include "Velmorand/shell/MenuBarIcon.hpp"
#include "Velmorand/shell/ProblemReportDelivery.hpp"
#include "Velmorand/shell/ProblemReportHalf.hpp"
#include "Velmorand/shell/ProblemReportMail.hpp"
#include "Velmorand/shell/UpdateController.hpp"
#include "Velmorand/shell/UrlCommands.hpp"
#include "Velmorand/shell/UsageTracker.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace Velmorand {

// The app's root: builds its logs, usage statistics, lock control and the shell's models in the
// order their hooks need, and takes the URL commands. One per process, living as long as it;
// the entry builds it on the Linux backends, the simulated demo and the tests on SimWorld.
class AppModel {
public:
    // The crash check waits this long after the launch, on the continuous clock, so the app is
    // settled (and a sleep right after the launch counts) before a report is offered.
    static constexpr VelmorandCore::Seconds crashCheckDelay{4};
    // Launch arguments of test runs: without Bluetooth no crash check, unless a crash folder is named.
    static constexpr std::string_view noBluetoothArgument = "-VelmorandNoBluetooth";
    static constexpr std::string_view crashDirArgument = "-VelmorandCrashDir";
    // The files of the app folder that are replaced whole: a write of theirs that dies leaves a
    // temporary file behind, which the folder's backend clears at the next start.
    static constexpr std::string_view replacedFiles[] = {DiagnosticsLog::fileName, UsageTracker::fileName,
                                                         LockLearning::ledgerFile};

    // What the windows do until the views come; the entry and the demo decide.
    struct Windows {
        std::function<void()> showSettings;
        std::function<void()> showCrashPrompt;
        std::function<void()> showSetupWindow;
        // One of the app's windows has the focus (Wayland gives the clipboard only then).
        std::function<bool()> appIsActive;
    };

    // All of it is made before the model and outlives it.
    struct Ports {
        Clock& clock;
        MainLoop& loop;
        SystemEvents& systemEvents;
        RandomSource& random;
        VelmorandCore::KeyValueStore& defaults;
        LoginItem& loginItem;
        FileStore& files;  // the app folder
        BleCentral& central;
        RssiSource& rssi;
        SessionLock& session;
        CardWindow& cardWindow;  // the heads-up card on this desktop
        IdleTime& idle;
        KeepAwake& keepAwake;
        NetworkInfo& network;
        SystemLog& log;
        MailComposer& mail;
        UrlOpener& urls;
        FileRevealer& fileRevealer;
        DesktopSettings& desktopSettings;
        ReportFiles& reportFiles;  // where problem reports wait for the mail draft
        Clipboard& clipboard;
        std::shared_ptr<const CrashReportFolder> crashReports;  // none: no crash check
        Updater* updater = nullptr;                             // none: no update checks
        std::function<bool()> reduceMotion;
        std::string build;          // the build number; empty when there is none
        std::string kernelRelease;  // "6.1.0-18-amd64"
        std::string version;        // the app's version; empty when unknown
        std::string hardwareModel;  // MachineFacts::hardwareModel
        MachineFacts::UserNames user;
        std::string locale;    // "en_US", for the status line's times
        std::string timeZone;  // the user's zone, for days and times
        std::vector<std::string> arguments;
        Windows windows;
    };

    explicit AppModel(Ports ports);
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    Preferences& preferences() { return preferences_; }
    DiagnosticsLog& diagnostics() { return diagnostics_; }
    DebugLogFile& debugLog() { return debugLog_; }
    UpdateController& updates() { return updates_; }
    CrashReporter& crashReporter() { return crashReporter_; }
    UsageTracker& usage() { return usage_; }
    LockControl& control() { return control_; }
    PhoneScanner& scanner() { return control_.scanner(); }
    LockCoordinator& lock() { return control_.lock(); }
    LockLearning& learning() { return control_.learning(); }
    HeadsUpCardController& headsUpCard() { return control_.headsUpCard(); }
    MenuBarIcon& menuBarIcon() { return menuBarIcon_; }
    MacSetup& setup() { return setup_; }
    ProblemReportMail& problemReport() { return problemReport_; }
    // The ports the views read as well: the loop and clocks, the computer's name, the locale.
    const Ports& ports() const { return ports_; }

    // One URL of an open request; UrlRequests carries a whole request out.
    void handleURL(std::string_view url) { urlCommands_.handleURL(url); }
    void showSettingsWindow();
    // Nothing once setup is finished.
    void showSetupWindow();
    // The app was opened again: setup while it is unfinished, else the settings.
    void reopen();
    void sendTestLockCard() { control_.sendTestLockCard(); }

private:
    void checkCrashReportsAtLaunch();
    bool hasArgument(std::string_view argument) const;

    Ports ports_;
    Preferences preferences_;
    DiagnosticsLog diagnostics_;
    DebugLogFile debugLog_;
    UpdateController updates_;
    CrashReporter crashReporter_;
    UsageTracker usage_;
    LockControl control_;
    ProblemReportHalf reportHalf_;
    ProblemReportMail problemReport_;
    ProblemReportDelivery reportDelivery_;
    MenuBarIcon menuBarIcon_;
    MacSetup setup_;
    UrlCommands urlCommands_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
