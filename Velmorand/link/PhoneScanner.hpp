#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/RssiSource.hpp"
#include "Platform/SystemEvents.hpp"
#include "Platform/SystemLog.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/HeartbeatSender.hpp"
#include "Velmorand/link/LinkHealth.hpp"
#include "Velmorand/link/LockCardDuty.hpp"
#include "Velmorand/link/PairingSession.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"
#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/link/MacLinkLiveness.hpp"
#include "VelmorandCore/link/PauseRequestMessage.hpp"
#include "VelmorandCore/link/PresenceValue.hpp"
#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/link/SetupStateMessage.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace Velmorand {

// The computer's side of the link to its one phone: connects and reconnects, reads the signal
// once a second into the engine and hands each message from the phone to its handler. It
// leaves the pairing, the link's health and the lock cards owed to the phone to collaborators
// of its own. All writes go through `heartbeat()`.
class PhoneScanner final : private BleCentralDelegate {
public:
    enum class Link : std::uint8_t {
        unknown,
        bluetoothOff,
        unauthorized,
        unsupported,
        notPaired,
        scanning,
        connecting,
        connected,
    };

    // What the scanner runs on; all of it outlives the scanner.
    struct Ports {
        Clock& clock;
        MainLoop& loop;
        SystemEvents& systemEvents;
        VelmorandCore::KeyValueStore& defaults;
        BleCentral& central;
        RssiSource& rssi;
        SystemLog& log;
        Diagnostics& diagnostics;
        std::function<std::string()> computerName;  // empty text when unavailable
    };

    explicit PhoneScanner(Ports ports);
    ~PhoneScanner() override;
    PhoneScanner(const PhoneScanner&) = delete;
    PhoneScanner& operator=(const PhoneScanner&) = delete;

    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    const Observable<Link>& link() const { return link_; }
    const Observable<bool>& isPaired() const { return pairing_.isPaired(); }
    const Observable<std::optional<std::string>>& phoneName() const { return pairing_.phoneName(); }
    const Observable<std::optional<VelmorandCore::ProtocolHello>>& phoneHello() const { return pairing_.phoneHello(); }
    const Observable<VelmorandCore::MacLinkLiveness::State>& linkState() const { return health_.linkState(); }
    const Observable<bool>& bluetoothStarted() const { return bluetoothStarted_; }
    // The link is `unsupported` because the system's Bluetooth service is not running.
    const Observable<bool>& bluetoothServiceMissing() const { return bluetoothServiceMissing_; }
    const Observable<std::optional<VelmorandCore::SetupProgress>>& phoneSetupProgress() const {
        return phoneSetupProgress_;
    }
    const Observable<bool>& pairingCancelled() const { return pairing_.cancelled(); }
    const Observable<bool>& pairingRefused() const { return pairing_.refused(); }
    const Observable<bool>& cantReach() const { return health_.cantReach(); }
    // Why the connected link's signal cannot be measured, once reads have failed
    // `failedReadsBeforeProblem` times in a row; none after a good read or once the link ends.
    const Observable<std::optional<std::string>>& signalProblem() const { return signalProblem_; }
    // The status line for the signal problem, when there is one.
    std::optional<std::string> signalProblemLine() const;
    static constexpr int failedReadsBeforeProblem = 5;

    VelmorandCore::ProximityMonitor& monitor() { return monitor_; }
    HeartbeatSender& heartbeat() { return heartbeat_; }

    void startBluetooth();
    void startPairingIfNeeded();
    void startPairing();
    void clearPairingProblem();
    void forget();

    bool hasWriteChannel() const;
    void sendLockCard(std::uint16_t lockID, const std::string& computerName);
    void sendOutcome(std::uint16_t lockID, const VelmorandCore::FeedbackOutcome& outcome);
    bool sendHeadsUp(const VelmorandCore::HeadsUpMessage& message);
    std::optional<VelmorandCore::HeadsUpIssue> writeChannelStatus() const;

    VelmorandCore::Callback<void()> onForget;
    VelmorandCore::Callback<void(const VelmorandCore::LockFeedbackMessage&)> onFeedback;
    VelmorandCore::Callback<void(const VelmorandCore::SettingsRequest&)> onSettingsRequest;
    VelmorandCore::Callback<void(const VelmorandCore::PauseRequestMessage&)> onPauseRequest;
    VelmorandCore::Callback<void(const VelmorandCore::HeadsUpAnswerMessage&)> onHeadsUpAnswer;
    VelmorandCore::Callback<void(const VelmorandCore::FollowUpAnswerMessage&)> onFollowUpAnswer;
    VelmorandCore::Callback<void()> onLockRequest;
    VelmorandCore::Callback<void()> onSecond;
    VelmorandCore::Callback<void(const VelmorandCore::ReportPacket&)> onReportPacket;
    VelmorandCore::Callback<void()> onReportLinkEnded;
    // The lock id and the seconds the card waited: 0 when queued at once, -1 when dropped.
    VelmorandCore::Callback<void(std::uint16_t, double)> onLockCardDelivery;

private:
    // The central's reports.
    void stateUpdated() override;
    void discovered(const BlePeripheralHandle& peripheral, int rssi) override;
    void connected(const BlePeripheralHandle& peripheral) override;
    void failedToConnect(const BlePeripheralHandle& peripheral, Failure error) override;
    void disconnected(const BlePeripheralHandle& peripheral, Failure error) override;
    void nameUpdated(const BlePeripheralHandle& peripheral) override;
    void servicesChanged(const BlePeripheralHandle& peripheral, std::vector<BleService> invalidated) override;
    void discoveredServices(const BlePeripheralHandle& peripheral, Failure error) override;
    void discoveredCharacteristics(const BlePeripheralHandle& peripheral, const BleService& service,
                                   std::vector<BleCharacteristic> characteristics, Failure error) override;
    void wroteValue(const BlePeripheralHandle& peripheral, const BleCharacteristic& characteristic, BleWriteId write,
                    Failure error) override;
    void valueUpdated(const BlePeripheralHandle& peripheral, const BleCharacteristic& characteristic,
                      std::vector<std::uint8_t> value, Failure error) override;

    bool poweredOn() const;
    void connectPairedPhone();
    void scan();
    void connect(const BlePeripheralHandle& peripheral);
    void endLink();
    void readFailed(const BlePeripheralHandle& peripheral, const SystemError& error);
    void handleMessage(const VelmorandCore::PresenceValue& value, const BlePeripheralHandle& peripheral);

    void armTicker();
    void tick();
    void readSignal();
    void handleRssi(const Result<int>& reading);
    bool peripheralConnected() const;
    LinkHealth::Situation situation() const;

    void systemLog(std::string_view text);
    void engine(const VelmorandCore::Event& event) { monitor_.handle(event); }

    Ports ports_;
    Observable<Link> link_{Link::unknown};
    VelmorandCore::ProximityMonitor monitor_;
    bool centralStarted_ = false;
    BlePeripheralHandle peripheral_;
    std::optional<TimerId> ticker_;
    HeartbeatSender heartbeat_;
    PairingSession pairing_;
    LinkHealth health_;
    LockCardDuty lockCards_;
    Observable<bool> bluetoothStarted_{false};
    Observable<bool> bluetoothServiceMissing_{false};
    Observable<std::optional<VelmorandCore::SetupProgress>> phoneSetupProgress_;
    Failure signalFailure_;  // the reason of the last failed signal read, until a good one
    int failedReads_ = 0;    // in a row
    Observable<std::optional<std::string>> signalProblem_;
    Lifetime lifetime_;  // signal readings and ticks that come after us are dropped
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::PhoneScanner::Link> {
    using Link = Velmorand::PhoneScanner::Link;
    static constexpr TextCase<Link> cases[] = {
        {Link::unknown, "unknown"},         {Link::bluetoothOff, "bluetoothOff"}, {Link::unauthorized, "unauthorized"},
        {Link::unsupported, "unsupported"}, {Link::notPaired, "notPaired"},       {Link::scanning, "scanning"},
        {Link::connecting, "connecting"},   {Link::connected, "connected"},
    };
};
