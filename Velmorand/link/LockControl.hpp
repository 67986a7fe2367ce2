#pragma once

#include <string>

#include "Platform/BleCentral.hpp"
#include "Platform/CardWindow.hpp"
#include "Platform/Clock.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/IdleTime.hpp"
#include "Platform/KeepAwake.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Platform/RandomSource.hpp"
#include "Platform/RssiSource.hpp"
#include "Platform/SessionLock.hpp"
#include "Platform/SystemEvents.hpp"
#include "Platform/SystemLog.hpp"
#include "Velmorand/link/AppLogs.hpp"
#include "Velmorand/link/HeadsUpCardController.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/PhoneSettingsLink.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/link/TrustedNetworkController.hpp"
#include "Velmorand/link/UsageRecorder.hpp"
#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace Velmorand {

// The controllers of the phone link and lock control, built in the order their hooks need and
// wired to each other as the app runs them: the scanner's readings drive the engine, the
// engine's decisions reach the coordinator, the locks that took are filed with learning and
// carded to the phone, and the phone's answers come back to learning. The shell builds one;
// the whole-stack tests build it alike on the simulated platform.
class LockControl {
public:
    // All of it is made before lock control and outlives it.
    struct Ports {
        Clock& clock;
        MainLoop& loop;
        SystemEvents& systemEvents;
        RandomSource& random;
        VelmorandCore::KeyValueStore& defaults;
        FileStore& files;  // the app folder, beside the debug log
        BleCentral& central;
        RssiSource& rssi;
        SessionLock& session;
        CardWindow& cardWindow;  // the desktop's heads-up card
        IdleTime& idle;
        KeepAwake& keepAwake;
        NetworkInfo& network;
        SystemLog& log;
        Preferences& preferences;
        DebugLogWriter& debugLog;
        Diagnostics& diagnostics;
        UsageRecorder& usage;
        StatusTimeFormatter timeText;
        StatusTimeFormatter shortTimeText;
    };

    // Builds and wires the controllers, brings the engine in line with what was learned,
    // resumes a saved pause and starts watching the network.
    explicit LockControl(Ports ports);
    LockControl(const LockControl&) = delete;
    LockControl& operator=(const LockControl&) = delete;

    PhoneScanner& scanner() { return scanner_; }
    LockLearning& learning() { return learning_; }
    LockCoordinator& lock() { return lock_; }
    TrustedNetworkController& trustedNetwork() { return trustedNetwork_; }
    HeadsUpCardController& headsUpCard() { return headsUpCard_; }
    PhoneSettingsLink& phoneSettings() { return phoneSettings_; }

    // Files a lock with the reason "test" and sends its card to the phone, whatever the lock
    // notice setting says: the user asked to see one.
    void sendTestLockCard();

private:
    void installHooks();
    void installLockHooks();
    void installEngineHooks();

    void handleSecond();
    void handleAutomaticLock();
    void handleVelmorandLocked(const LockSnapshot& snapshot);
    void applyEngineSettings();
    void recordTrace(const VelmorandCore::DebugLogRecord& record);
    std::string computerName() const;

    Ports ports_;
    PhoneScanner scanner_;
    LockLearning learning_;
    LockCoordinator lock_;
    TrustedNetworkController trustedNetwork_;
    HeadsUpCardController headsUpCard_;
    PhoneSettingsLink phoneSettings_;
    Lifetime lifetime_;  // the hooks on the preferences outlive us
};

}  // namespace Velmorand
