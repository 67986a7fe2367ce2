#include "Velmorand/link/PhoneScanner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"
#include "VelmorandCore/link/PhonePairing.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Overloaded.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;
using State = MacLinkLiveness::State;
using Kind = MacOutbox::Kind;

namespace {

constexpr const char* pairedIDKey = "pairedPeripheralID";
constexpr const char* pairedNameKey = "pairedPeripheralName";
constexpr Seconds tickPeriod{1};
constexpr Seconds notConfirmedNote{5};
constexpr std::int64_t helloEvery = 30;
constexpr Seconds refusalLogSpacing{60};
constexpr Seconds lateAnswer{3};
constexpr std::uint8_t headsUpVersion = 6;

std::string yesNo(bool value) { return value ? "yes" : "no"; }
std::string errorCode(const Failure& error) { return error ? std::to_string(error->code) : "none"; }
std::string errorText(const Failure& error) {
    return error ? error->domain + " " + std::to_string(error->code) : "none";
}
std::string wholeSeconds(Seconds span) { return std::to_string(saturatingCast<std::int64_t>(span.count())); }
std::string issueText(std::optional<HeadsUpIssue> issue) {
    return issue ? std::string(toText(*issue)) : std::string("unknown");
}
// A wall clock set back makes the span negative; that counts as due, never as a long wait.
bool atLeastOrBackwards(Seconds span, Seconds limit) { return span >= limit || span < Seconds(0); }

}  // namespace

PhoneScanner::PhoneScanner(Ports ports)
    : ports_(std::move(ports)),
      monitor_(Settings::standard(), FastDropRule::standard(), IdleLockRule::standard(),
               [&clock = ports_.clock] { return clock.uptime(); }),
      heartbeat_(ports_.clock, ports_.systemEvents, ports_.diagnostics) {
    const auto storedID = ports_.defaults.data(pairedIDKey);
    isPaired_.set(storedID.has_value());
    if (storedID) phoneName_.set(storedText(ports_.defaults, pairedNameKey));
    heartbeat_.onLockCardsDropped = [this](const auto& writes) { holdDroppedLockCard(writes); };
    heartbeat_.onLockCardsExpired = [this](const auto& ids) { reportExpiredLockCards(ids); };
    heartbeat_.onTakeBackFinished = [this](std::uint16_t id, bool ok) { finishTakeBack(id, ok); };
    heartbeat_.onWrite = [this] { noteWrite(); };
    if (isPaired_.value() || ports_.central.authorizationDecided()) startBluetooth();
    armTicker();
}

PhoneScanner::~PhoneScanner() {
    if (ticker_) ports_.loop.cancel(*ticker_);
}

void PhoneScanner::systemLog(std::string_view text) { ports_.log.info(logSubsystem, "link", text); }

bool PhoneScanner::poweredOn() const { return centralStarted_ && ports_.central.state() == BleCentralState::poweredOn; }

std::optional<Uuid> PhoneScanner::storedPeripheralID() const {
    const auto text = storedText(ports_.defaults, pairedIDKey);
    return text ? Uuid::fromText(*text) : std::nullopt;
}

// Bluetooth and pairing.

void PhoneScanner::startBluetooth() {
    if (centralStarted_) return;
    bluetoothStarted_.set(true);
    centralStarted_ = true;
    ports_.central.start(*this);
}

void PhoneScanner::stateUpdated() {
    const auto state = ports_.central.state();
    ports_.diagnostics.log("bluetooth state",
                           {{"state", std::to_string(static_cast<int>(state))}, {"paired", yesNo(isPaired_.value())}});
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
    const auto id = storedPeripheralID();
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
    if (PhonePairing::accepts(peripheral->id(), storedPeripheralID(), userStartedPairing_, rssi)) connect(peripheral);
}

void PhoneScanner::connect(const BlePeripheralHandle& peripheral) {
    ports_.central.stopScan();
    userStartedPairing_ = false;
    peripheral_ = peripheral;
    link_.set(Link::connecting);
    ports_.central.connect(peripheral);
}

void PhoneScanner::connected(const BlePeripheralHandle& peripheral) {
    if (peripheral != peripheral_) return;
    systemLog("connected");
    link_.set(Link::connected);
    savePhoneName(peripheral);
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
        const auto now = ports_.clock.wall();
        liveness_.linkUp(now);
        replies_.linkUp(now);
        heartbeat_.attach(peripheral, *write);
    }
    const auto presence = find(presenceUUID());
    if (presence != characteristics.end()) {
        pairingReadAt_ = ports_.clock.uptime();
        peripheral->read(*presence);
        peripheral->setNotify(*presence, true);
    }
}

void PhoneScanner::markPaired(const BlePeripheralHandle& peripheral) {
    if (!isPaired_.value()) ports_.diagnostics.log("paired", {{"tries", std::to_string(pairingRefusals_.count + 1)}});
    pairingRefusals_.reset();
    setText(ports_.defaults, pairedIDKey, peripheral->id().text());
    isPaired_.set(true);
}

void PhoneScanner::pairingReadFailed(const BlePeripheralHandle& peripheral, const SystemError& error) {
    ports_.diagnostics.log("reading the iPhone failed", {{"domain", error.domain},
                                                         {"code", std::to_string(error.code)},
                                                         {"paired", yesNo(isPaired_.value())},
                                                         {"link", std::string(toText(linkState_.value()))}});
    if (isPaired_.value()) return;
    const bool refusedAtOnce =
        isAttError(error) && (error.code == static_cast<int>(VelmorandCore::AttCode::insufficientAuthentication) ||
                              error.code == static_cast<int>(VelmorandCore::AttCode::insufficientEncryption));
    const bool again = pairingRefusals_.note(refusedAtOnce, ports_.clock.uptime() - pairingReadAt_);
    if (again) {
        ports_.diagnostics.log("pairing refused at once: trying again",
                               {{"attempt", std::to_string(pairingRefusals_.count)}});
        retryingPairing_ = true;
    }
    ports_.central.cancelConnection(peripheral);
}

void PhoneScanner::disconnected(const BlePeripheralHandle& peripheral, Failure error) {
    if (peripheral != peripheral_) return;
    heartbeat_.detach();
    endLink();
    phoneHello_.set(std::nullopt);
    phoneSetupProgress_.set(std::nullopt);
    engine(Event::connectionLost());
    if (!isPaired_.value() && retryingPairing_) {
        retryingPairing_ = false;
        link_.set(Link::connecting);
        ports_.central.connect(peripheral);
    } else if (!isPaired_.value()) {
        ports_.diagnostics.log("pairing did not finish", {{"error", errorText(error)}});
        systemLog("pairing did not finish");
        peripheral_ = nullptr;
        pairingCancelled_.set(true);
        pairingRefused_.set(pairingRefusals_.count > 1);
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
    const auto now = ports_.clock.wall();
    liveness_.linkUp(now);
    replies_.linkUp(now);
    updateLinkState();
    peripheral->discoverServices({serviceUUID()});
}

void PhoneScanner::nameUpdated(const BlePeripheralHandle& peripheral) { savePhoneName(peripheral); }

void PhoneScanner::savePhoneName(const BlePeripheralHandle& peripheral) {
    if (peripheral != peripheral_) return;
    const auto name = peripheral->name();
    if (!name) return;
    const std::string trimmed(trimBlanks(*name));
    if (trimmed.empty() || trimmed == phoneName_.value()) return;
    phoneName_.set(trimmed);
    setText(ports_.defaults, pairedNameKey, trimmed);
}

void PhoneScanner::endLink() {
    owedTakeBacks_.resetInFlight();
    if (onReportLinkEnded) onReportLinkEnded();
    liveness_.reset();
    replies_.reset();
    updateLinkState();
}

void PhoneScanner::startPairing() {
    if (!poweredOn()) return;
    ports_.diagnostics.log("pairing started");
    userStartedPairing_ = true;
    pairingCancelled_.set(false);
    pairingRefused_.set(false);
    pairingRefusals_.reset();
    scan();
}

void PhoneScanner::startPairingIfNeeded() {
    if (!isPaired_.value() && !pairingCancelled_.value() && link_.value() == Link::notPaired) startPairing();
}

void PhoneScanner::clearPairingProblem() {
    pairingCancelled_.set(false);
    pairingRefused_.set(false);
    pairingRefusals_.reset();
    startPairing();
}

void PhoneScanner::forget() {
    ports_.diagnostics.log("iPhone forgotten");
    if (centralStarted_) ports_.central.stopScan();
    userStartedPairing_ = false;
    const auto was = peripheral_;
    heartbeat_.outbox().dropQueuedReports();
    heartbeat_.send(heartbeatFrame(Heartbeat::standingDown), Kind::standingDown());
    heartbeat_.detach();  // also clears lastSent
    pendingLockCard_.reset();
    owedTakeBacks_.clear();
    endLink();
    phoneHello_.set(std::nullopt);
    peripheral_ = nullptr;
    if (was && centralStarted_) ports_.central.cancelConnection(was);
    ports_.defaults.remove(pairedIDKey);
    ports_.defaults.remove(pairedNameKey);
    phoneName_.set(std::nullopt);
    isPaired_.set(false);
    engine(Event::connectionLost());
    if (poweredOn()) link_.set(Link::notPaired);
    phoneSetupProgress_.set(std::nullopt);
    pairingCancelled_.set(false);
    pairingRefused_.set(false);
    if (onForget) onForget();
}

// The one-second tick.

void PhoneScanner::armTicker() {
    ticker_ = ports_.loop.after(TimerClock::continuous, tickPeriod, [this] {
        tick();
        armTicker();
    });
}

void PhoneScanner::tick() {
    if (onSecond) onSecond();
    heartbeat_.pump();
    const auto lastSent = heartbeat_.lastSent();
    if (!lastSent || atLeastOrBackwards(ports_.clock.wall() - *lastSent, heartbeatInterval)) {
        heartbeat_.sendHeartbeat(Heartbeat::alive);
    }
    upkeepLockCards();
    resendTakeBacks();
    checkWriteChannel();
    checkSilentLink();
    ++secondsSinceHello_;
    const auto hello = phoneHello_.value();
    if (secondsSinceHello_ >= helloEvery && peripheralConnected() && hello && *hello != ProtocolHello::unknown()) {
        secondsSinceHello_ = 0;
        heartbeat_.sendHello();
    }
    if (peripheralConnected() && liveness_.check(ports_.clock.wall())) {
        systemLog("probing the iPhone app");
        heartbeat_.sendHeartbeat(Heartbeat::alive);
    }
    updateLinkState();
    readSignal();
}

bool PhoneScanner::peripheralConnected() const { return peripheral_ && peripheral_->isConnected(); }

void PhoneScanner::readSignal() {
    if (!peripheralConnected()) {
        engine(Event::tick());
        return;
    }
    ports_.rssi.read(peripheral_->id(), [this, alive = std::weak_ptr<int>(alive_)](const Result<int>& reading) {
        if (alive.lock()) handleRssi(reading);
    });
}

void PhoneScanner::handleRssi(const Result<int>& reading) {
    const double value = reading ? static_cast<double>(reading.value()) : std::nan("");
    engine(std::isfinite(value) && value < 0 ? Event::rssi(value) : Event::tick());
}

void PhoneScanner::updateLinkState() {
    const auto verdict = liveness_.state(ports_.clock.wall());
    const bool watching = isPaired_.value() && poweredOn();
    const bool reachable = verdict == State::confirmed && link_.value() == Link::connected;
    const bool overdue = unreachableWatch_.step(reachable, watching, ports_.clock.uptime());
    if (overdue != cantReach_.value()) {
        cantReach_.set(overdue);
        ports_.diagnostics.log(overdue ? "iPhone out of reach for two minutes" : "iPhone reachable again");
    }
    const auto old = linkState_.value();
    if (verdict == old) return;
    systemLog("link state " + std::string(toText(old)) + " -> " + std::string(toText(verdict)));
    const auto t = ports_.clock.uptime();
    if (verdict == State::confirmed) {
        if (confirmingSince_ && t - *confirmingSince_ >= notConfirmedNote) {
            ports_.diagnostics.log("link was not confirmed for a while",
                                   {{"seconds", wholeSeconds(t - *confirmingSince_)}});
        }
        confirmingSince_.reset();
    } else if (old == State::confirmed) {
        confirmingSince_ = t;
    }
    const bool betweenConfirmingAndConfirmed = (old == State::confirming && verdict == State::confirmed) ||
                                               (old == State::confirmed && verdict == State::confirming);
    if (!betweenConfirmingAndConfirmed) {
        ports_.diagnostics.log("link state",
                               {{"from", std::string(toText(old))}, {"to", std::string(toText(verdict))}});
    }
    linkState_.set(verdict);
}

void PhoneScanner::noteWrite() {
    const auto now = ports_.clock.wall();
    liveness_.noteWrite(now);
    replies_.noteWrite(now);
    updateLinkState();
}

std::optional<HeadsUpIssue> PhoneScanner::channelProblem() const {
    const auto& attached = heartbeat_.peripheral();
    if (!attached || !attached->isConnected()) return HeadsUpIssue::noConnection;
    if (!heartbeat_.isWritable()) return HeadsUpIssue::notReady;
    return std::nullopt;
}

void PhoneScanner::checkWriteChannel() {
    const auto problem = peripheralConnected() ? channelProblem() : std::nullopt;
    const auto action = writeChannelWatch_.step(problem.has_value(), isPaired_.value(), ports_.clock.uptime());
    switch (action.kind()) {
        case WriteChannelWatch::Action::Kind::lookAgain:
            ports_.diagnostics.log("connected but no write channel: looking again",
                                   {{"why", issueText(problem)}, {"for", wholeSeconds(action.missingFor()) + "s"}});
            peripheral_->discoverServices({serviceUUID()});
            break;
        case WriteChannelWatch::Action::Kind::reconnect:
            ports_.diagnostics.log("connected but no write channel for 30 s: reconnecting",
                                   {{"why", issueText(problem)}});
            ports_.central.cancelConnection(peripheral_);
            break;
        case WriteChannelWatch::Action::Kind::nothing: break;
    }
}

void PhoneScanner::checkSilentLink() {
    const bool silent =
        isPaired_.value() && peripheralConnected() && replies_.state(ports_.clock.wall()) == State::unresponsive;
    if (silentLinkWatch_.step(silent, ports_.clock.uptime()) && peripheral_) {
        ports_.diagnostics.log("iPhone silent for a minute on a live connection: reconnecting");
        ports_.central.cancelConnection(peripheral_);
    }
}

bool PhoneScanner::hasWriteChannel() const { return link_.value() == Link::connected && heartbeat_.isWritable(); }

// Values from the phone and answers to writes.

void PhoneScanner::valueUpdated(const BlePeripheralHandle& peripheral, const BleCharacteristic& characteristic,
                                std::vector<std::uint8_t> value, Failure error) {
    // Only the phone being connected speaks for the phone.
    if (peripheral != peripheral_ || characteristic.uuid != presenceUUID()) return;
    if (error) {
        pairingReadFailed(peripheral, *error);
        return;
    }
    handleMessage(PresenceValue::decode(value), peripheral);
}

void PhoneScanner::handleMessage(const PresenceValue& value, const BlePeripheralHandle& peripheral) {
    // Until the phone is paired, only its pairing read and its setup progress count.
    const bool paired = isPaired_.value();
    std::visit(Overloaded{
                   [&](const ProtocolHello& hello) {
                       phoneHello_.set(hello);
                       markPaired(peripheral);
                       if (hello != ProtocolHello::unknown()) heartbeat_.sendHello();
                   },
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
    // The answer is judged before the next write goes out, or that write's unanswered time
    // would be wiped by this answer.
    if (!error || isAttError(*error)) {
        const auto now = ports_.clock.wall();
        replies_.noteAnswer(now);
        if (error && !MacLinkLiveness::isAppAnswer(error->code))
            noteAppRefusal(*error, now);
        else
            noteAppAnswer(now);
    }
    heartbeat_.pump();
    updateLinkState();
}

void PhoneScanner::noteAppRefusal(const SystemError& error, Date now) {
    const auto unanswered = liveness_.unansweredFor(now);
    ++refusalsUnlogged_;
    const bool throttled = refusalLoggedAt_ && !atLeastOrBackwards(now - *refusalLoggedAt_, refusalLogSpacing);
    if (!throttled) {
        ports_.diagnostics.log("iPhone app did not answer: iOS replied for it",
                               {{"code", std::to_string(error.code)},
                                {"writes", std::to_string(refusalsUnlogged_)},
                                {"seconds", unanswered ? wholeSeconds(*unanswered) : "-"}});
        refusalsUnlogged_ = 0;
        refusalLoggedAt_ = now;
    }
    liveness_.noteRefusal(now);
}

void PhoneScanner::noteAppAnswer(Date now) {
    if (refusalLoggedAt_) {
        ports_.diagnostics.log("iPhone app answering again", {{"unlogged", std::to_string(refusalsUnlogged_)}});
        refusalsUnlogged_ = 0;
        refusalLoggedAt_.reset();
    }
    const auto unanswered = liveness_.unansweredFor(now);
    if (unanswered && *unanswered >= lateAnswer) {
        ports_.diagnostics.log("iPhone answered a write late", {{"seconds", wholeSeconds(*unanswered)}});
    }
    liveness_.noteAnswer(now);
}

// Lock cards, heads-up frames and outcomes.

bool PhoneScanner::queueLockCard(std::uint16_t lockID, const std::string& name) {
    const auto& attached = heartbeat_.peripheral();
    if (!attached) return false;
    // A tiny write length leaves no room for a name, never a negative budget.
    const auto budget = std::max<std::int64_t>(0, static_cast<std::int64_t>(attached->maxWriteLength()) - 4);
    return heartbeat_.send(MacLockMessage::make(lockID, name, budget).encode(), Kind::lockCard(lockID));
}

void PhoneScanner::sendLockCard(std::uint16_t lockID, const std::string& macName) {
    owedTakeBacks_.clear();
    const auto& attached = heartbeat_.peripheral();
    if (attached && attached->isConnected() && queueLockCard(lockID, macName)) {
        ports_.diagnostics.log("lock card sent", {{"lock", std::to_string(lockID)}});
        if (onLockCardDelivery) onLockCardDelivery(lockID, 0);
        return;
    }
    pendingLockCard_ = PendingLockCard{lockID, macName, ports_.clock.continuous()};
    ports_.diagnostics.log("lock card held", {{"lock", std::to_string(lockID)}, {"why", issueText(channelProblem())}});
}

void PhoneScanner::upkeepLockCards() {
    if (!pendingLockCard_) return;
    const auto card = *pendingLockCard_;
    const auto age = ports_.clock.continuous() - card.at;
    const auto ageText = wholeSeconds(age) + "s";
    if (age > MacOutbox::lockCardMaxAge) {
        pendingLockCard_.reset();
        ports_.diagnostics.log("lock card dropped", {{"lock", std::to_string(card.lockID)}, {"age", ageText}});
        if (onLockCardDelivery) onLockCardDelivery(card.lockID, -1);
    } else if (heartbeat_.isWritable() && queueLockCard(card.lockID, card.name)) {
        pendingLockCard_.reset();
        ports_.diagnostics.log("lock card sent late", {{"lock", std::to_string(card.lockID)}, {"age", ageText}});
        if (onLockCardDelivery) onLockCardDelivery(card.lockID, age.count());
    }
}

void PhoneScanner::holdDroppedLockCard(const std::vector<MacOutbox::Write>& writes) {
    if (writes.empty() || writes.back().kind.value() != Kind::Case::lockCard) return;
    const auto& write = writes.back();
    const auto name = ports_.computerName ? ports_.computerName() : std::string();
    pendingLockCard_ = PendingLockCard{*write.kind.id(), name, write.queuedAt};
    ports_.diagnostics.log("lock card held again: the link went before it was answered",
                           {{"lock", std::to_string(*write.kind.id())}});
}

void PhoneScanner::reportExpiredLockCards(const std::vector<std::uint16_t>& lockIDs) {
    for (auto id : lockIDs) {
        ports_.diagnostics.log("lock card dropped: waited more than five minutes", {{"lock", std::to_string(id)}});
        if (onLockCardDelivery) onLockCardDelivery(id, -1);
    }
}

bool PhoneScanner::sendHeadsUp(const HeadsUpMessage& message) {
    const auto t = ports_.clock.continuous();
    if (OwedTakeBacks::owes(message.kind, isPaired_.value())) owedTakeBacks_.owe(message.id, t);
    const auto hello = phoneHello_.value();
    if (!hello || !HeadsUpMessage::isSupported(message.kind, hello->version)) return false;
    const bool sent = heartbeat_.sendHeadsUp(message);
    if (sent && message.kind == HeadsUpMessage::Kind::warning) owedTakeBacks_.clear();
    if (sent && message.kind == HeadsUpMessage::Kind::cancel) owedTakeBacks_.markSent(message.id, t);
    return sent;
}

void PhoneScanner::resendTakeBacks() {
    const auto hello = phoneHello_.value();
    if (!hello || hello->version < headsUpVersion) return;
    const auto t = ports_.clock.continuous();
    for (auto id : owedTakeBacks_.due(hasWriteChannel(), t)) {
        if (!heartbeat_.isWritable()) continue;
        heartbeat_.outbox().enqueue(Kind::takeBack(id), HeadsUpMessage{HeadsUpMessage::Kind::cancel, id}.encode(),
                                    ports_.clock.continuous());
        heartbeat_.pump();
        owedTakeBacks_.markSent(id, t);
        ports_.diagnostics.log("take-back sent again", {{"warning", std::to_string(id)}});
    }
}

void PhoneScanner::finishTakeBack(std::uint16_t id, bool ok) {
    if (ok)
        owedTakeBacks_.settle(id);
    else
        owedTakeBacks_.writeFailed(id);
}

void PhoneScanner::sendOutcome(std::uint16_t lockID, const FeedbackOutcome& outcome) {
    if (!heartbeat_.isWritable()) return;
    heartbeat_.outbox().enqueue(Kind::message(), MacOutcomeMessage{lockID, outcome}.encode(),
                                ports_.clock.continuous());
    heartbeat_.pump();
}

std::optional<HeadsUpIssue> PhoneScanner::writeChannelStatus() const {
    const auto hello = phoneHello_.value();
    if (!hello) return HeadsUpIssue::notReady;
    if (hello->version < headsUpVersion) return HeadsUpIssue::tooOld;
    return channelProblem();
}

}  // namespace Velmorand
