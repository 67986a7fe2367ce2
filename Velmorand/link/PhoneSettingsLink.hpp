#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Platform/SessionLock.hpp"
#include "Velmorand/link/AppLogs.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/PauseRequestMessage.hpp"
#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/link/PeerVersionGate.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/link/UserSettings.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The computer's answering side of the link to the phone: carries out the phone's settings,
// pause, follow-up and lock requests, gives the coordinator its phone-facing hooks, and
// mirrors the computer's state back: a full echo after every settings or pause request, then,
// while the phone stays connected, one 0.5 s after the last change of anything the echo carries.
class PhoneSettingsLink {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    static constexpr VelmorandCore::Seconds echoDelay{0.5};

    // All of it outlives the link.
    struct Ports {
        Clock& clock;
        MainLoop& loop;
        SessionLock& session;
        NetworkInfo& network;
        Preferences& preferences;
        LockCoordinator& lock;
        LockLearning& learning;
        PhoneScanner& scanner;
        const Observable<VelmorandCore::UsageSummary>& usage;
        DebugLogWriter& debugLog;
    };

    // Installs the scanner's and the coordinator's hooks and starts watching what the echo carries.
    explicit PhoneSettingsLink(Ports ports);
    ~PhoneSettingsLink();
    PhoneSettingsLink(const PhoneSettingsLink&) = delete;
    PhoneSettingsLink& operator=(const PhoneSettingsLink&) = delete;

    // Requests from the phone (PhoneSettingsLink.cpp).
    void answerSettingsRequest(const VelmorandCore::SettingsRequest& request);
    void applySettingsChange(const VelmorandCore::SettingsChange& change);
    void applyPauseRequest(const VelmorandCore::PauseRequestMessage& request);
    void handleFollowUpAnswer(const VelmorandCore::FollowUpAnswerMessage& message);
    void lockForPhone();

    // The computer's state and its echo (PhoneSettingsEcho.cpp).
    VelmorandCore::MacSettingsState makeState() const;
    VelmorandCore::UserSettings currentUserSettings() const;
    // The settings frame (to a connected phone), the usage summary and the pause status.
    void sendState();
    // After a change of anything the echo carries: schedules an echo when the phone listens
    // and the state differs from the last echo; forgets everything once the link is down.
    void resendChanges();

private:
    void installScannerHooks();
    void installCoordinatorHooks();
    void observeChanges();
    void changeObserved();
    void cancelEcho();
    bool phonePasses(VelmorandCore::PeerVersionGate gate) const;
    void note(std::string_view text);
    std::string readComputerName() const;

    Ports ports_;
    bool isListening_ = false;
    std::uint8_t ackedSeq_ = 0;
    std::optional<VelmorandCore::MacSettingsState> lastSent_;
    std::optional<VelmorandCore::UsageSummary> lastUsageSent_;
    std::optional<VelmorandCore::PauseState> lastPauseSent_;
    std::optional<TimerId> echoTask_;
    std::string macName_;
    bool changePosted_ = false;  // one task answers a burst of changes
    std::vector<VelmorandCore::Subscription> observers_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
