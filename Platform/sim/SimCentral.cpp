/*
 * Simulates the computer's Bluetooth central over a list of phones. Every delegate report is
 * posted to the world's loop, so it arrives on a later turn, and each change also becomes a
 * transcript line. connect marks a phone pending and, while the phone is in range, schedules its
 * connection connectLatency later; SimPhone calls cameInRange and leftRange to resume a pending
 * connection or drop a live one. A wake from sleep, a state other than poweredOn and
 * cancelConnection all end in drop.
 */
#include "Platform/sim/SimCentral.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "VelmorandCore/support/EnumTable.hpp"

namespace Velmorand {

using namespace VelmorandCore;

namespace {

// How the simulated stack reports a link that went quiet: an error of its own domain, not the phone's.
const SystemError linkLost{6, "the link was lost", "ble"};

}  // namespace

SimCentral::SimCentral(SimWorld& world) : world_(world) {
    wakes_ = world_.systemEvents().subscribe([this](SystemEvent event) {
        if (event != SystemEvent::didWake) return;
        for (const auto& phone : phones_) {
            // A wake drops each link with the linkLost error, whereas a power change below drops
            // it with no error.
            if (phone->connected_) drop(*phone, linkLost);
        }
    });
}

std::shared_ptr<SimPhone> SimCentral::addPhone(Uuid id, SimPhone::Script script) {
    auto phone = std::make_shared<SimPhone>(*this, id, std::move(script));
    phones_.push_back(phone);
    cameInRange(*phone);
    return phone;
}

void SimCentral::setState(BleCentralState state, bool serviceMissing) {
    state_ = state;
    serviceMissing_ = serviceMissing;
    world_.record("bluetooth " + std::string(toText(state)) + (serviceMissing ? " (no service)" : ""));
    if (state != BleCentralState::poweredOn) {
        scanning_ = false;
        // With the pending set emptied, the timers already scheduled by tryConnect find their
        // phone missing and do nothing.
        pending_.clear();
        for (const auto& phone : phones_) {
            if (phone->connected_) drop(*phone, std::nullopt);
        }
    }
    report([](BleCentralDelegate& delegate) { delegate.stateUpdated(); });
}

void SimCentral::report(std::function<void(BleCentralDelegate&)> call) {
    world_.loop().post([this, call = std::move(call)] {
        // delegate_ is read when the post runs, not when it is made; a report whose turn comes
        // before start is lost.
        if (delegate_) call(*delegate_);
    });
}

void SimCentral::start(BleCentralDelegate& delegate) {
    delegate_ = &delegate;
    report([](BleCentralDelegate& d) { d.stateUpdated(); });
}

// The service list is ignored: every phone that is in range and not connected is reported as
// discovered.
void SimCentral::scan(std::vector<Uuid>) {
    if (state_ != BleCentralState::poweredOn) return;
    scanning_ = true;
    world_.record("central scans");
    for (const auto& phone : phones_) {
        if (phone->inRange_ && !phone->connected_) {
            report([phone](BleCentralDelegate& d) { d.discovered(phone, phone->script.rssi); });
        }
    }
}

void SimCentral::stopScan() {
    if (scanning_) world_.record("central stops scanning");
    scanning_ = false;
}

BlePeripheralHandle SimCentral::retrieve(const Uuid& id) {
    auto found = std::find_if(phones_.begin(), phones_.end(), [&](const auto& phone) { return phone->id() == id; });
    return found == phones_.end() ? nullptr : *found;
}

void SimCentral::connect(const BlePeripheralHandle& peripheral) {
    auto phone = std::dynamic_pointer_cast<SimPhone>(peripheral);
    // A phone already pending is inserted again without duplication and gets a second timer.
    if (!phone || state_ != BleCentralState::poweredOn || phone->connected_) return;
    world_.record("central connects to " + phone->script.name);
    pending_.insert(phone.get());
    tryConnect(phone);
}

void SimCentral::tryConnect(const std::shared_ptr<SimPhone>& phone) {
    if (!phone->inRange_) return;
    // The weak pointer keeps a timer from holding a phone alive, and the checks below make any
    // extra timer do nothing once the first one has connected and erased the pending entry.
    world_.loop().after(TimerClock::uptime, connectLatency, [this, weak = std::weak_ptr(phone)] {
        auto phone = weak.lock();
        if (!phone || !pending_.contains(phone.get()) || !phone->inRange_ || phone->connected_) return;
        pending_.erase(phone.get());
        phone->connected_ = true;
        ++phone->connection_;
        world_.record("phone " + phone->script.name + " connected");
        report([phone](BleCentralDelegate& d) { d.connected(phone); });
    });
}

void SimCentral::cancelConnection(const BlePeripheralHandle& peripheral) {
    auto phone = std::dynamic_pointer_cast<SimPhone>(peripheral);
    if (!phone) return;
    const bool wasPending = pending_.erase(phone.get()) > 0;
    // A phone that was only pending also gets a disconnected report, with no error.
    if (phone->connected_ || wasPending) drop(*phone, std::nullopt);
}

void SimCentral::drop(SimPhone& phone, Failure error) {
    phone.connected_ = false;
    phone.notifying_ = false;
    phone.services_.clear();
    world_.record("phone " + phone.script.name + " disconnected");
    // shared_from_this keeps the phone alive until the posted report runs.
    report([self = phone.shared_from_this(), error](BleCentralDelegate& d) { d.disconnected(self, error); });
}

void SimCentral::cameInRange(SimPhone& phone) {
    auto self = phone.shared_from_this();
    // A returning phone resumes its pending connection; otherwise it is reported as discovered
    // while a scan is on.
    if (pending_.contains(&phone))
        tryConnect(self);
    else if (scanning_)
        report([self](BleCentralDelegate& d) { d.discovered(self, self->script.rssi); });
}

void SimCentral::leftRange(SimPhone& phone) {
    // A phone that was only pending stays pending when it leaves, and connects again through
    // cameInRange once it is back in range.
    if (phone.connected_) drop(phone, linkLost);
}

void SimCentral::read(const Uuid& id, Answer answer) {
    auto phone = std::dynamic_pointer_cast<SimPhone>(retrieve(id));
    // Order of precedence: not connected gives ENOTCONN, then the script's rssiFailure, then the
    // script's rssi.
    auto reading = !phone || !phone->connected_ ? Result<int>(SystemError{ENOTCONN, "not connected"})
                   : phone->script.rssiFailure  ? Result<int>(*phone->script.rssiFailure)
                                                : Result<int>(phone->script.rssi);
    world_.loop().post([reading = std::move(reading), answer = std::move(answer)] { answer(reading); });
}

}  // namespace Velmorand
