/*
 * Runs first-run setup on the computer. The constructor settles the stored finished flag and
 * starts a one-second ticker; each tick keeps pairing going until setup is finished and stamps
 * when the pairing step began. `step` and `bluetoothGate` read the scanner's current values afresh
 * on every call, so nothing about the step is cached. `finish` and `startOver` write the finished
 * flag both to the observable and to the defaults store. Both times are on the uptime clock.
 */
#include "Velmorand/shell/MacSetup.hpp"

namespace Velmorand {

using namespace VelmorandCore;

// `lookingSince_` reads the clock through `ports_`, which works only because `ports_` is declared
// before it.
MacSetup::MacSetup(Ports ports) : ports_(ports), lookingSince_(ports_.clock.uptime()) {
    // A computer with a paired phone but no record of setup counts as set up; a stored value,
    // whatever it says, is never overwritten here.
    if (!ports_.defaults.data(finishedKey)) setBool(ports_.defaults, finishedKey, ports_.scanner.isPaired().value());
    // The observable is read back from the store rather than from the value just written, so a
    // value stored by an earlier launch wins.
    finished_.set(coercedBool(ports_.defaults, finishedKey));
    // Continuous time, so a sleep through setup does not hold the ticker back on waking.
    ticker_ = ports_.loop.every(TimerClock::continuous, tickInterval, lifetime_.guard([this] { tick(); }));
}

// Cancelling the ticker keeps the loop from calling `tick` on a destroyed setup.
MacSetup::~MacSetup() { ports_.loop.cancel(ticker_); }

void MacSetup::restartLooking() { lookingSince_.set(ports_.clock.uptime()); }

// Returns none outside the pairing step; otherwise the uptime elapsed since `tick` first saw
// pairing.
std::optional<Seconds> MacSetup::pairingFor() const {
    if (!pairingSince_.value()) return std::nullopt;
    return ports_.clock.uptime() - *pairingSince_.value();
}

// Until Bluetooth has been started, the link is not consulted and the result is always `notAsked`.
// Every link state from `notPaired` on counts as `ready`, because Bluetooth works in each of them.
SetupBluetooth MacSetup::bluetoothGate() const {
    if (!ports_.scanner.bluetoothStarted().value()) return SetupBluetooth::notAsked;
    switch (ports_.scanner.link().value()) {
        case PhoneScanner::Link::unknown: return SetupBluetooth::notAsked;
        case PhoneScanner::Link::bluetoothOff: return SetupBluetooth::off;
        case PhoneScanner::Link::unauthorized: return SetupBluetooth::denied;
        case PhoneScanner::Link::unsupported: return SetupBluetooth::unsupported;
        case PhoneScanner::Link::notPaired:
        case PhoneScanner::Link::scanning:
        case PhoneScanner::Link::connecting:
        case PhoneScanner::Link::connected: return SetupBluetooth::ready;
    }
    // Reached only for a link value outside the enum.
    return SetupBluetooth::notAsked;
}

// Every input is read now from the scanner and the clock, so two calls can give different steps.
MacSetupStep MacSetup::step() const {
    const auto link = ports_.scanner.link().value();
    return SetupGate::macStep({
        .bluetooth = bluetoothGate(),
        .isPaired = ports_.scanner.isPaired().value(),
        .isConnecting = link == PhoneScanner::Link::connecting,
        .isConnected = link == PhoneScanner::Link::connected,
        .secondsLooking = lookingFor(),
        .phoneStillSettingUp = ports_.scanner.phoneSetupProgress().value() == SetupProgress::settingUp,
        .pairingCancelled = ports_.scanner.pairingCancelled().value(),
    });
}

void MacSetup::tick() {
    if (finished_.value()) return;
    ports_.scanner.startPairingIfNeeded();
    if (std::holds_alternative<MacSetupStep::Pairing>(step().step)) {
        if (!pairingSince_.value()) pairingSince_.set(ports_.clock.uptime());
    } else {
        pairingSince_.set(std::nullopt);
    }
}

void MacSetup::allowBluetooth() { ports_.scanner.startBluetooth(); }

// The flag is set in memory and in the store.
void MacSetup::finish() {
    finished_.set(true);
    setBool(ports_.defaults, finishedKey, true);
    // Only a changed choice touches the login item.
    if (startAtLogin_.value() != ports_.preferences.startAtLogin().value()) {
        ports_.preferences.setStartAtLogin(startAtLogin_.value());
    }
}

// `pairingSince_` is not cleared here; the next tick recomputes it.
void MacSetup::startOver() {
    finished_.set(false);
    restartLooking();
    setBool(ports_.defaults, finishedKey, false);
}

}  // namespace Velmorand
