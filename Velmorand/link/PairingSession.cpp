#include "Velmorand/link/PairingSession.hpp"

#include <utility>

#include "Platform/BleCentral.hpp"
#include "VelmorandCore/link/AttCode.hpp"
#include "VelmorandCore/link/PhonePairing.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using namespace VelmorandCore;

namespace {

constexpr const char* pairedIDKey = "pairedPeripheralID";
constexpr const char* pairedNameKey = "pairedPeripheralName";
constexpr std::int64_t helloEvery = 30;

}  // namespace

PairingSession::PairingSession(Clock& clock, KeyValueStore& defaults, HeartbeatSender& heartbeat,
                               Diagnostics& diagnostics)
    : clock_(clock), defaults_(defaults), heartbeat_(heartbeat), diagnostics_(diagnostics) {
    const auto storedID = defaults_.data(pairedIDKey);
    isPaired_.set(storedID.has_value());
    if (storedID) phoneName_.set(storedText(defaults_, pairedNameKey));
}

std::optional<Uuid> PairingSession::storedPhoneID() const {
    const auto text = storedText(defaults_, pairedIDKey);
    return text ? Uuid::fromText(*text) : std::nullopt;
}

bool PairingSession::accepts(const Uuid& phone, int rssi) const {
    return PhonePairing::accepts(phone, storedPhoneID(), userStarted_, rssi);
}

void PairingSession::start() {
    diagnostics_.log("pairing started");
    userStarted_ = true;
    clearProblem();
}

void PairingSession::clearProblem() {
    cancelled_.set(false);
    refused_.set(false);
    refusals_.reset();
}

void PairingSession::connecting() { userStarted_ = false; }

void PairingSession::readStarted() { readAt_ = clock_.uptime(); }

void PairingSession::readFailed(const SystemError& error) {
    const bool refusedAtOnce =
        isAttError(error) && (error.code == static_cast<int>(AttCode::insufficientAuthentication) ||
                              error.code == static_cast<int>(AttCode::insufficientEncryption));
    if (!refusals_.note(refusedAtOnce, clock_.uptime() - readAt_)) return;
    diagnostics_.log("pairing refused at once: trying again", {{"attempt", std::to_string(refusals_.count)}});
    retrying_ = true;
}

bool PairingSession::takeRetry() { return std::exchange(retrying_, false); }

void PairingSession::didNotFinish() {
    cancelled_.set(true);
    refused_.set(refusals_.refused());
}

void PairingSession::helloReceived(const ProtocolHello& hello, const Uuid& phone) {
    phoneHello_.set(hello);
    if (!isPaired_.value()) diagnostics_.log("paired", {{"tries", std::to_string(refusals_.count + 1)}});
    refusals_.reset();
    setText(defaults_, pairedIDKey, phone.text());
    isPaired_.set(true);
    if (hello != ProtocolHello::unknown()) heartbeat_.sendHello();
}

void PairingSession::nameSeen(const std::optional<std::string>& name) {
    if (!name) return;
    const std::string trimmed(trimBlanks(*name));
    if (trimmed.empty() || trimmed == phoneName_.value()) return;
    phoneName_.set(trimmed);
    setText(defaults_, pairedNameKey, trimmed);
}

void PairingSession::linkEnded() { phoneHello_.set(std::nullopt); }

void PairingSession::secondPassed(bool connected) {
    ++secondsSinceHello_;
    const auto hello = phoneHello_.value();
    if (secondsSinceHello_ >= helloEvery && connected && hello && *hello != ProtocolHello::unknown()) {
        secondsSinceHello_ = 0;
        heartbeat_.sendHello();
    }
}

void PairingSession::forget() {
    userStarted_ = false;
    phoneHello_.set(std::nullopt);
    defaults_.remove(pairedIDKey);
    defaults_.remove(pairedNameKey);
    phoneName_.set(std::nullopt);
    isPaired_.set(false);
}

}  // namespace Velmorand
