/*
 * A simulated BLE phone that answers the central's GATT calls by scheduling each reply on the
 * world's loop after a scripted delay, then handing it to `central_.report`, which calls the
 * delegate. Deferred replies go through `onThisConnection`, so a reply belonging to a connection
 * that has ended is dropped. Every written frame is decoded, named and written to the transcript,
 * and decodable ones are kept in `received_`. The `Script` fields are read at the moments shown
 * below, so some changes the test makes affect answers that are already pending.
 */
#include "Platform/sim/SimPhone.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "Platform/sim/SimCentral.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;

namespace {

// In the order of MacWrite's cases.
constexpr std::array<std::string_view, std::variant_size_v<MacWrite::Message>> writeNames = {
    "heartbeat", "locked",       "feedback ack", "outcome",  "settings",    "hello",
    "usage",     "pause status", "pause notice", "heads-up", "lock result", "report",
};

}  // namespace

SimPhone::SimPhone(SimCentral& central, Uuid id, Script script)
    : script(std::move(script)), central_(central), id_(id) {}

// The connection number is captured when the reply is scheduled, not when it fires. Example: a
// read scheduled on connection 3 that fires after a reconnect as connection 4 is dropped, as is
// one that fires while disconnected.
void SimPhone::onThisConnection(Seconds delay, std::function<void(SimPhone&)> what) {
    central_.world().loop().after(TimerClock::uptime, delay,
                                  [weak = weak_from_this(), connection = connection_, what = std::move(what)] {
                                      // The timer holds only a weak pointer, so it does not keep
                                      // the phone alive; a phone destroyed before the delay ends
                                      // simply gets no reply.
                                      auto phone = weak.lock();
                                      if (phone && phone->connected_ && phone->connection_ == connection) what(*phone);
                                  });
}

void SimPhone::leaveRange() {
    // Repeated calls are ignored, so the transcript and the central see a single departure;
    // `returnToRange` follows the same rule.
    if (!inRange_) return;
    inRange_ = false;
    central_.world().record("phone " + script.name + " left range");
    central_.leftRange(*this);
}

void SimPhone::returnToRange() {
    if (inRange_) return;
    inRange_ = true;
    central_.world().record("phone " + script.name + " came back in range");
    central_.cameInRange(*this);
}

void SimPhone::notify(std::vector<std::uint8_t> value) {
    // Unlike the deferred replies, a notification is reported at once, always on the presence
    // characteristic and with no error.
    if (!connected_ || !notifying_) return;
    central_.world().record("phone " + script.name + " notified " +
                            VelmorandCore::hexText(value, VelmorandCore::HexCase::upper, " "));
    central_.report([self = shared_from_this(), value = std::move(value)](BleCentralDelegate& delegate) {
        delegate.valueUpdated(self, {serviceUUID(), presenceUUID()}, value, std::nullopt);
    });
}

void SimPhone::changeServices() {
    if (!connected_) return;
    // `services_` is emptied here, so `services()` returns nothing until `discoverServices` fills
    // it again; the old list goes to the delegate as invalidated.
    auto invalidated = std::exchange(services_, {});
    central_.report([self = shared_from_this(), invalidated](BleCentralDelegate& delegate) {
        delegate.servicesChanged(self, invalidated);
    });
}

// The UUID filter is ignored: after 20 ms the phone always reports its one service, whatever was
// asked for.
void SimPhone::discoverServices(std::vector<Uuid>) {
    onThisConnection(Seconds(0.02), [](SimPhone& phone) {
        phone.services_ = {BleService{serviceUUID()}};
        phone.central_.report([self = phone.shared_from_this()](BleCentralDelegate& delegate) {
            delegate.discoveredServices(self, std::nullopt);
        });
    });
}

void SimPhone::discoverCharacteristics(const BleService& service, std::vector<Uuid>) {
    onThisConnection(Seconds(0.02), [service](SimPhone& phone) {
        // The presence characteristic is always present; the write characteristic appears only
        // when the script has one.
        std::vector<BleCharacteristic> found{{serviceUUID(), presenceUUID()}};
        if (phone.script.hasWriteCharacteristic) found.push_back({serviceUUID(), writeUUID()});
        phone.central_.report([self = phone.shared_from_this(), service, found](BleCentralDelegate& delegate) {
            delegate.discoveredCharacteristics(self, service, found, std::nullopt);
        });
    });
}

void SimPhone::read(const BleCharacteristic& characteristic) {
    const bool refused = script.pairing == Pairing::refused;
    // accepted answers after 20 ms with `presenceValue`; refused answers after `pairingDelay` with
    // ATT insufficient authentication and an empty value; late answers after `pairingDelay` with
    // `presenceValue` and no error (default 0.1 s).
    const Seconds delay = script.pairing == Pairing::accepted ? Seconds(0.02) : script.pairingDelay;
    onThisConnection(delay, [characteristic, refused](SimPhone& phone) {
        Failure error;
        if (refused) error = attError(VelmorandCore::AttCode::insufficientAuthentication);
        phone.central_.world().record("phone " + phone.script.name +
                                      (refused ? " refused the read" : " answered the read"));
        phone.central_.report(
            [self = phone.shared_from_this(), characteristic, error,
             value = refused ? std::vector<std::uint8_t>{} : phone.script.presenceValue](BleCentralDelegate& delegate) {
                delegate.valueUpdated(self, characteristic, value, error);
            });
    });
}

// The characteristic is ignored: one flag covers every subscription.
void SimPhone::setNotify(const BleCharacteristic&, bool on) { notifying_ = on; }

BleWriteId SimPhone::write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) {
    // Ids start at 1 for each phone and count every write, including unanswered and undecodable
    // ones; the id is returned at once and the answer comes later.
    const BleWriteId id{++lastWrite_};
    const auto decoded = MacWrite::decode(value);
    // The decoded message's variant index selects its entry in `writeNames`, which follows the
    // order of the cases.
    const auto what = decoded ? std::string(writeNames[decoded->message.index()]) : std::string("undecodable");
    central_.world().record("phone " + script.name + " got " + what + " " +
                            VelmorandCore::hexText(value, VelmorandCore::HexCase::upper, " "));
    if (decoded) received_.push_back(*decoded);
    // `answerEach` is called once for each write, at write time, even when that write's answer
    // comes later.
    const WriteAnswer answer = script.answerEach ? script.answerEach() : WriteAnswer{script.answersWrites, {}};
    if (!answer.answered) return id;
    onThisConnection(script.writeLatency, [characteristic, id, answer](SimPhone& phone) {
        // With `answerEach`, the error it chose at write time is used. Otherwise `writeError` is
        // read when the answer fires, so changing it during `writeLatency` also changes answers
        // that are already pending.
        const Failure error = phone.script.answerEach ? answer.error : phone.script.writeError;
        phone.central_.report(
            [self = phone.shared_from_this(), characteristic, id, error](BleCentralDelegate& delegate) {
                delegate.wroteValue(self, characteristic, id, error);
            });
    });
    return id;
}

}  // namespace Velmorand
