/*
 * Builds the link and lock controllers from one set of ports and wires their hooks. Members are
 * initialised in declaration order, and later controllers take references to earlier ones: lock_
 * gets scanner_'s monitor and learning_, while trustedNetwork_ and phoneSettings_ get lock_. Each
 * second from the scanner drives usage and the coordinator's tick. Locks the coordinator carries
 * out are filed with learning and carded to the phone, and the phone's feedback reaches learning,
 * which answers with acks and outcomes sent through the heartbeat. Most hooks are wrapped in
 * lifetime_.guard.
 */
#include "Velmorand/link/LockControl.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "VelmorandCore/link/FeedbackAck.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/MacOutbox.hpp"

namespace Velmorand {

using namespace VelmorandCore;

namespace {

// The reason passed when learned levels are first applied at start.
constexpr std::string_view startReason = "Velmorand started";

// The engine takes idle time as a span; a desktop that reports a negative or endless one says
// nothing useful.
std::optional<Seconds> usableIdle(std::optional<Seconds> idle) {
    // Absent, NaN, infinite or negative idle all become nullopt; zero passes through.
    if (!idle || !std::isfinite(idle->count()) || idle->count() < 0) return std::nullopt;
    return idle;
}

}  // namespace

// The computerName lambda captures this and only runs after construction, when ports_ is ready.
LockControl::LockControl(Ports ports)
    : ports_(std::move(ports)),
      scanner_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .systemEvents = ports_.systemEvents,
          .defaults = ports_.defaults,
          .central = ports_.central,
          .rssi = ports_.rssi,
          .log = ports_.log,
          .diagnostics = ports_.diagnostics,
          .computerName = [this] { return computerName(); },
      }),
      learning_({
          .clock = ports_.clock,
          .random = ports_.random,
          .defaults = ports_.defaults,
          .files = ports_.files,
          .preferences = ports_.preferences,
          .debugLog = ports_.debugLog,
          .diagnostics = ports_.diagnostics,
      }),
      lock_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .session = ports_.session,
          .system = ports_.systemEvents,
          .random = ports_.random,
          .keepAwake = ports_.keepAwake,
          .defaults = ports_.defaults,
          .preferences = ports_.preferences,
          .monitor = scanner_.monitor(),
          .debugLog = ports_.debugLog,
          .diagnostics = ports_.diagnostics,
          .learning = learning_,
          .timeText = ports_.timeText,
          .shortTimeText = ports_.shortTimeText,
      }),
      trustedNetwork_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .network = ports_.network,
          .system = ports_.systemEvents,
          .preferences = ports_.preferences,
          .lock = lock_,
          .diagnostics = ports_.diagnostics,
      }),
      headsUpCard_({
          .card = lock_.card(),
          .stillHere = [this] { lock_.stillHereFromMacCard(); },
          .window = ports_.cardWindow,
          .clock = ports_.clock,
          .loop = ports_.loop,
          .diagnostics = ports_.diagnostics,
      }),
      phoneSettings_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .session = ports_.session,
          .network = ports_.network,
          .preferences = ports_.preferences,
          .lock = lock_,
          .learning = learning_,
          .scanner = scanner_,
          .usage = ports_.usage.summary(),
          .debugLog = ports_.debugLog,
      }) {
    // Engine hooks are installed before applyLevels, so any effective-settings change it raises is
    // pushed into the monitor.
    installHooks();
    installLockHooks();
    // An explicit first push, since no change event has fired yet.
    applyEngineSettings();
    installEngineHooks();
    learning_.applyLevels(startReason, std::nullopt);
    lock_.restorePause();
    trustedNetwork_.start();
}

void LockControl::installHooks() {
    lock_.onAutomaticLock = lifetime_.guard([this] { handleAutomaticLock(); });
    learning_.onVerdict =
        lifetime_.guard([&usage = ports_.usage](LockVerdict verdict, Date date) { usage.recordAnswer(verdict, date); });
    // The delay is passed through unchanged as a Seconds span, negative values included.
    scanner_.onLockCardDelivery = lifetime_.guard(
        [this](std::uint16_t lockID, double delay) { learning_.updateLedgerEntry(lockID, Seconds(delay)); });
    scanner_.onSecond = lifetime_.guard([this] { handleSecond(); });
}

// Answers and outcomes go to a connected phone only; nothing is kept for a later link.
void LockControl::installLockHooks() {
    lock_.onVelmorandLocked =
        lifetime_.guard([this](const LockSnapshot& snapshot) { handleVelmorandLocked(snapshot); });
    scanner_.onFeedback = lifetime_.guard(
        [this](const LockFeedbackMessage& message) { learning_.handleFeedback(message.lockID, message.verdict); });
    learning_.sendAck = lifetime_.guard([this](std::uint16_t lockID) {
        // Acks and outcomes go out with the plain message kind, never as a lock card.
        scanner_.heartbeat().send(FeedbackAck{lockID}.encode(), MacOutbox::Kind::message());
    });
    learning_.sendOutcome = lifetime_.guard([this](const MacOutcomeMessage& message) {
        scanner_.heartbeat().send(message.encode(), MacOutbox::Kind::message());
    });
    // Not guarded by lifetime_; it reads only ports_.idle, which outlives lock control.
    scanner_.monitor().inputIdle = [&idle = ports_.idle] { return usableIdle(idle.secondsSinceInput()); };
}

void LockControl::installEngineHooks() {
    learning_.onEffectiveSettingsChange = lifetime_.guard([this] { applyEngineSettings(); });
    // An engine preference change and learning's own effective-settings change both end in the
    // same push to the monitor.
    ports_.preferences.onEngineChange = lifetime_.guard([this](const Settings&) { applyEngineSettings(); });
    ports_.preferences.onManualEngineChange = lifetime_.guard([this] {
        // A change made by hand restarts learning and records that the lock distance was set by
        // hand.
        learning_.restartLearning();
        learning_.lockDistanceSetByHand();
    });
    scanner_.monitor().onRecord = lifetime_.guard([this](const DebugLogRecord& record) { recordTrace(record); });
}

void LockControl::handleSecond() {
    // The current phase is read fresh each second for usage accounting, before the coordinator
    // ticks on the same uptime.
    const Phase phase = scanner_.monitor().status().value().phase;
    ports_.usage.tick(phase, ports_.clock.wall(), ports_.clock.uptime());
    lock_.tick(ports_.clock.uptime());
}

void LockControl::handleAutomaticLock() {
    ports_.usage.recordAutomaticLock();
    learning_.noteAutomaticLock(ports_.clock.uptime());
}

void LockControl::handleVelmorandLocked(const LockSnapshot& snapshot) {
    // The returned id ties the held answer, the lock card and any later feedback to this lock.
    const std::uint16_t lockID = learning_.recordLock(snapshot);
    lock_.fileHeldAnswer(lockID);
    // With lock notices on, the card is sent and any deferred take-back stays with the
    // coordinator.
    if (ports_.preferences.lockNoticeEnabled().value()) {
        scanner_.sendLockCard(lockID, computerName());
        return;
    }
    // Without a lock card, a take-back that waited for this lock goes out on its own.
    const auto takeBack = lock_.takeDeferredTakeBack();
    // Sent only when a take-back was deferred and onHeadsUp is set, as a cancel carrying that id.
    if (takeBack && lock_.onHeadsUp) lock_.onHeadsUp(HeadsUpMessage{HeadsUpMessage::Kind::cancel, *takeBack});
}

void LockControl::sendTestLockCard() {
    const Status status = scanner_.monitor().status().value();
    // The test snapshot sets no heads-up lead or issue, so those fields keep their defaults.
    const std::uint16_t lockID = learning_.recordLock({
        .reason = "test",
        .at = ports_.clock.wall(),
        .settings = ports_.preferences.engine().value(),
        .smoothed = status.smoothedRSSI,
        .raw = status.rawRSSI,
        .trace = learning_.lockTrace(status, ports_.clock.uptime()),
    });
    scanner_.sendLockCard(lockID, computerName());
}

void LockControl::applyEngineSettings() {
    auto& monitor = scanner_.monitor();
    // Base settings first, then the fast-drop rule, then the idle rule, which combines the
    // standard idleAfter with the learned drop.
    monitor.setSettings(learning_.effectiveSettings());
    monitor.setFastDrop(learning_.fastDropState().value().rule);
    monitor.setIdleLock({
        .isEnabled = isIdleRuleEnabled(ports_.defaults),
        .idleAfter = IdleLockRule::standard().idleAfter,
        .drop = learning_.idleLockState().value().drop,
    });
}

void LockControl::recordTrace(const DebugLogRecord& record) {
    learning_.record(record);
    // Learning sees every record; the file gets it only while the debug log is on.
    if (ports_.preferences.debugLogEnabled().value()) ports_.debugLog.write(record.csvLine());
}

// Empty when the network reports no computer name.
std::string LockControl::computerName() const { return ports_.network.computerName().value_or(""); }

}  // namespace Velmorand
