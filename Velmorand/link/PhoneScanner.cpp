#include "Velmorand/link/PhoneScanner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Velmorand/link/LinkSupport.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "VelmorandCore/support/Overloaded.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;
using LinkSupport::yesNo;

namespace {

constexpr Seconds tickPeriod{1};

std::string errorCode(const Failure& error) { return error ? std::to_string(error->code) : "none"; }
std::string errorText(const Failure& error) {
    return error ? error->domain + " " + std::to_string(error->code) : "none";
}
// The reason in one line of plain words: its domain ("errno" for the system's own), code and text.
std::string reasonText(const SystemError& error) {
    return (error.domain.empty() ? std::string("errno") : error.domain) + " " + std::to_string(error.code) + ": " +
           error.text;
}

}  // namespace

PhoneScanner::PhoneScanner(Ports ports)
    : ports_(std::move(ports)),
      monitor_(Settings::standard(), FastDropRule::standard(), IdleLockRule::standard(),
               [&clock = ports_.clock] { return clock.uptime(); }),
      heartbeat_(ports_.clock, ports_.systemEvents, ports_.diagnostics),
      pairing_(ports_.clock, ports_.defaults, heartbeat_, ports_.diagnostics),
      health_(ports_.clock, ports_.central, heartbeat_, ports_.log, ports_.diagnostics),
      lockCards_(ports_.clock, heartbeat_, ports_.diagnostics, ports_.computerName) {
    lockCards_.onDelivery = [this](std::uint16_t id, double seconds) {
        if (onLockCardDelivery) onLockCardDelivery(id, seconds);
    };
    heartbeat_.onWrite = [this] { health_.noteWrite(situation()); };
    if (isPaired().value() || ports_.central.authorizationDecided()) startBluetooth();
    armTicker();
}

PhoneScanner::~PhoneScanner() {
    if (ticker_) ports_.loop.cancel(*ticker_);
}

void PhoneScanner::systemLog(std::string_view text) { LinkSupport::logLink(ports_.log, text); }

bool PhoneScanner::poweredOn() const { return centralStarted_ && ports_.central.state() == BleCentralState::poweredOn; }

bool PhoneScanner::peripheralConnected() const { return peripheral_ && peripheral_->isConnected(); }

LinkHealth::Situation PhoneScanner::situation() const {
    return {peripheral_, isPaired().value(), poweredOn(), link_.value() == Link::connected};
}

// Bluetooth and connecting.

void PhoneScanner::startBluetooth() {
    if (centralStarted_) return;
    bluetoothStarted_.set(true);
    centralStarted_ = true;
    ports_.central.start(*this);
}

void PhoneScanner::stateUpdated() {
    const auto state = ports_.central.state();
    ports_.diagnostics.log("bluetooth state",
                           {{"state", std::to_string(static_cast<int>(state))}, {"paired", yesNo(isPaired().value())}});
    bluetoothServiceMissing_.set(state == BleCentralState::unsupported && ports_.central.serviceMissing());
    switch (state) {
        case BleCentralState::unsupported: link_.set(Link::unsupported); break;
        case BleCentralState::unauthorized: link_.set(Link::unauthorized); break;
        case BleCentralState::poweredOff: link_.set(Link::bluetoothOff); break;
        case BleCentralState::poweredOn: connectPairedPhone(); break;
        case BleCentralState::unknown:
        case BleCentralState::resetting: link_.set(Link::unknown); break;
    }
    if (state != BleCentralState::poweredOn) {
        heartbeat_.detach();
        engine(Event::connectionLost());
        endLink();
    }
}

void PhoneScanner::connectPairedPhone() {
    if (!poweredOn()) return;
    const auto id = pairing_.storedPhoneID();
    if (!id) {
        link_.set(Link::notPaired);
        return;
    }
    if (auto known = ports_.central.retrieve(*id))
        connect(known);
    else
        scan();
}

void PhoneScanner::scan() {
    if (!poweredOn()) return;
    link_.set(Link::scanning);
    ports_.central.scan({serviceUUID()});
}

void PhoneScanner::discovered(const BlePeripheralHandle& peripheral, int rssi) {
    if (pairing_.accepts(peripheral->id(), rssi)) connect(peripheral);
}

void PhoneScanner::connect(const BlePeripheralHandle& peripheral) {
    ports_.central.stopScan();
    pairing_.connecting();
    peripheral_ = peripheral;
    link_.set(Link::connecting);
    ports_.central.connect(peripheral);
}

void PhoneScanner::connected(const BlePeripheralHandle& peripheral) {
    if (peripheral != peripheral_) return;
    systemLog("connected");
    link_.set(Link::connected);
    pairing_.nameSeen(peripheral->name());
    engine(Event::connectionRestored());
    peripheral->discoverServices({serviceUUID()});
}

void PhoneScanner::discoveredServices(const BlePeripheralHandle& peripheral, Failure error) {
    if (peripheral != peripheral_) return;
    const auto services = peripheral->services();
    const auto ours = std::find_if(services.begin(), services.end(),
                                   [](const BleService& service) { return service.uuid == serviceUUID(); });
    if (ours == services.end()) {
        ports_.diagnostics.log("service discovery found nothing", {{"error", errorCode(error)}});
        return;
    }
    peripheral->discoverCharacteristics(*ours, {presenceUUID(), writeUUID()});
}

void PhoneScanner::discoveredCharacteristics(const BlePeripheralHandle& peripheral, const BleService&,
                                             std::vector<BleCharacteristic> characteristics, Failure error) {
    if (peripheral != peripheral_) return;
    const auto find = [&](const Uuid& uuid) {
        return std::find_if(characteristics.begin(), characteristics.end(),
                            [&](const BleCharacteristic& c) { return c.uuid == uuid; });
    };
    const auto write = find(writeUUID());
    if (write == characteristics.end()) {
        ports_.diagnostics.log("characteristic discovery found no heartbeat", {{"error", errorCode(error)}});
    } else {
        health_.linkUp();
        heartbeat_.attach(peripheral, *write);
    }
    const auto presence = find(presenceUUID());
    if (presence != characteristics.end()) {
        pairing_.readStarted();
        peripheral->read(*presence);
        peripheral->setNotify(*presence, true);
    }
}

void PhoneScanner::disconnected(const BlePeripheralHandle& peripheral, Failure error) {
    if (peripheral != peripheral_) return;
    heartbeat_.detach();
    endLink();
    pairing_.linkEnded();
    phoneSetupProgress_.set(std::nullopt);
    engine(Event::connectionLost());
    if (!isPaired().value() && pairing_.takeRetry()) {
        link_.set(Link::connecting);
        ports_.central.connect(peripheral);
    } else if (!isPaired().value()) {
        ports_.diagnostics.log("pairing did not finish", {{"error", errorText(error)}});
        systemLog("pairing did not finish");
        peripheral_ = nullptr;
        pairing_.didNotFinish();
        if (poweredOn()) link_.set(Link::notPaired);
    } else {
        ports_.diagnostics.log("disconnected", {{"error", errorText(error)}});
        systemLog("disconnected, reconnecting");
        if (poweredOn()) {
            link_.set(Link::connecting);
            ports_.central.connect(peripheral);
        }
    }
}

void PhoneScanner::failedToConnect(const BlePeripheralHandle& peripheral, Failure) {
    if (peripheral == peripheral_) connectPairedPhone();
}

void PhoneScanner::servicesChanged(const BlePeripheralHandle& peripheral, std::vector<BleService>) {
    if (peripheral != peripheral_) return;
    systemLog("iPhone services changed, rediscovering");
    health_.linkUp();
    health_.update(situation());
    peripheral->discoverServices({serviceUUID()});
}

void PhoneScanner::nameUpdated(const BlePeripheralHandle& peripheral) {
    if (peripheral == peripheral_) pairing_.nameSeen(peripheral->name());
}

void PhoneScanner::endLink() {
    failedReads_ = 0;
    signalProblem_.set(std::nullopt);
    lockCards_.linkEnded();
    if (onReportLinkEnded) onReportLinkEnded();
    health_.linkEnded(situation());
}

// Pairing and forgetting.

void PhoneScanner::startPairing() {
    if (!poweredOn()) return;
    pairing_.start();
    scan();
}

void PhoneScanner::startPairingIfNeeded() {
    if (!isPaired().value() && !pairingCancelled().value() && link_.value() == Link::notPaired) startPairing();
}

void PhoneScanner::clearPairingProblem() {
    pairing_.clearProblem();
    startPairing();
}

void PhoneScanner::forget() {
    ports_.diagnostics.log("iPhone forgotten");
    if (centralStarted_) ports_.central.stopScan();
    const auto was = peripheral_;
    heartbeat_.standDown();
    heartbeat_.detach();
    lockCards_.forget();
    endLink();
    peripheral_ = nullptr;
    if (was && centralStarted_) ports_.central.cancelConnection(was);
    pairing_.forget();
    engine(Event::connectionLost());
    if (poweredOn()) link_.set(Link::notPaired);
    phoneSetupProgress_.set(std::nullopt);
    pairing_.clearProblem();
    if (onForget) onForget();
}

// The one-second tick.

void PhoneScanner::armTicker() {
    ticker_ = ports_.loop.after(TimerClock::continuous, tickPeriod, lifetime_.guard([this] {
        tick();
        armTicker();
    }));
}

void PhoneScanner::tick() {
    if (onSecond) onSecond();
    heartbeat_.pump();
    heartbeat_.sendHeartbeatIfDue();
    lockCards_.upkeep();
    lockCards_.resendTakeBacks(hasWriteChannel(), phoneHello().value());
    health_.watchLink(situation());
    pairing_.secondPassed(peripheralConnected());
    health_.probeIfDue(situation());
    health_.update(situation());
    readSignal();
}

void PhoneScanner::readSignal() {
    if (!peripheralConnected()) {
        engine(Event::tick());
        return;
    }
    ports_.rssi.read(peripheral_->id(), lifetime_.guard([this](const Result<int>& reading) { handleRssi(reading); }));
}

void PhoneScanner::handleRssi(const Result<int>& reading) {
    if (reading) {
        signalFailure_.reset();
        failedReads_ = 0;
        signalProblem_.set(std::nullopt);
    } else {
        if (reading.error() != signalFailure_) {
            // A reason that stays is logged once, so a link without a signal does not flood the log.
            signalFailure_ = reading.error();
            systemLog("reading the signal failed: " + reasonText(reading.error()));
        }
        if (++failedReads_ >= failedReadsBeforeProblem) {
            signalProblem_.set(reading.error().text);
            // Without readings the engine would never arm, and a lost link would never lock.
            monitor_.armWithoutSignal();
        }
    }
    const double value = reading ? static_cast<double>(reading.value()) : std::nan("");
    engine(std::isfinite(value) && value < 0 ? Event::rssi(value) : Event::tick());
}

std::optional<std::string> PhoneScanner::signalProblemLine() const {
    const auto& reason = signalProblem_.value();
    if (!reason) return std::nullopt;
    return VelmorandCore::localizedFormat("Velmorand can’t read the signal strength: %@", {*reason});
}

bool PhoneScanner::hasWriteChannel() const { return link_.value() == Link::connected && heartbeat_.isWritable(); }

// Values from the phone and answers to writes.

void PhoneScanner::valueUpdated(const BlePeripheralHandle& peripheral, const BleCharacteristic& characteristic,
                                std::vector<std::uint8_t> value, Failure error) {
    // Only the phone being connected speaks for the phone.
    if (peripheral != peripheral_ || characteristic.uuid != presenceUUID()) return;
    if (error) {
        readFailed(peripheral, *error);
        return;
    }
    handleMessage(PresenceValue::decode(value), peripheral);
}

void PhoneScanner::readFailed(const BlePeripheralHandle& peripheral, const SystemError& error) {
    ports_.diagnostics.log("reading the iPhone failed", {{"domain", error.domain},
                                                         {"code", std::to_string(error.code)},
                                                         {"paired", yesNo(isPaired().value())},
                                                         {"link", std::string(toText(linkState().value()))}});
    if (isPaired().value()) return;
    pairing_.readFailed(error);
    ports_.central.cancelConnection(peripheral);
}

void PhoneScanner::handleMessage(const PresenceValue& value, const BlePeripheralHandle& peripheral) {
    // Until the phone is paired, only its pairing read and its setup progress count.
    const bool paired = isPaired().value();
    std::visit(Overloaded{
                   [&](const ProtocolHello& hello) { pairing_.helloReceived(hello, peripheral->id()); },
                   [&](const SetupStateMessage& message) { phoneSetupProgress_.set(message.progress); },
                   [&](const LockFeedbackMessage& message) {
                       if (paired && onFeedback) onFeedback(message);
                   },
                   [&](const SettingsRequest& message) {
                       if (paired && onSettingsRequest) onSettingsRequest(message);
                   },
                   [&](const PauseRequestMessage& message) {
                       if (paired && onPauseRequest) onPauseRequest(message);
                   },
                   [&](const HeadsUpAnswerMessage& message) {
                       if (paired && onHeadsUpAnswer) onHeadsUpAnswer(message);
                   },
                   [&](const ReportPacket& packet) {
                       if (paired && onReportPacket) onReportPacket(packet);
                   },
                   [&](const FollowUpAnswerMessage& message) {
                       if (paired && onFollowUpAnswer) onFollowUpAnswer(message);
                   },
                   [&](const LockRequestMessage&) {
                       if (paired && onLockRequest) onLockRequest();
                   },
                   [](const PresenceValue::Ignored&) {},
               },
               value.message);
}

void PhoneScanner::wroteValue(const BlePeripheralHandle& peripheral, const BleCharacteristic&, BleWriteId write,
                              Failure error) {
    if (peripheral != peripheral_) return;
    // An answer to a write already given up changes nothing.
    if (!heartbeat_.writeAnswered(write, error)) return;
    health_.writeAnswered(error);
    heartbeat_.pump();
    health_.update(situation());
}

// Lock cards, heads-up frames and outcomes.

void PhoneScanner::sendLockCard(std::uint16_t lockID, const std::string& computerName) {
    lockCards_.sendLockCard(lockID, computerName);
}

bool PhoneScanner::sendHeadsUp(const HeadsUpMessage& message) {
    return lockCards_.sendHeadsUp(message, isPaired().value(), phoneHello().value());
}

void PhoneScanner::sendOutcome(std::uint16_t lockID, const FeedbackOutcome& outcome) {
    heartbeat_.sendOutcome(lockID, outcome);
}

std::optional<HeadsUpIssue> PhoneScanner::writeChannelStatus() const {
    return lockCards_.headsUpIssue(phoneHello().value());
}

}  // namespace Velmorand
