#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Clock.hpp"
#include "Platform/Result.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/HeartbeatSender.hpp"
#include "VelmorandCore/link/LinkWatches.hpp"
#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Uuid.hpp"

namespace Velmorand {

// The computer's pairing with its one phone: which phone it is and its name (kept in the user
// defaults), the hello exchange that pairs it, and a pairing the user started, with the
// phone's refusals of the pairing read.
class PairingSession {
public:
    PairingSession(Clock& clock, VelmorandCore::KeyValueStore& defaults, HeartbeatSender& heartbeat,
                   Diagnostics& diagnostics);
    PairingSession(const PairingSession&) = delete;
    PairingSession& operator=(const PairingSession&) = delete;

    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    const Observable<bool>& isPaired() const { return isPaired_; }
    const Observable<std::optional<std::string>>& phoneName() const { return phoneName_; }
    // The hello of the phone on the current link.
    const Observable<std::optional<VelmorandCore::ProtocolHello>>& phoneHello() const { return phoneHello_; }
    const Observable<bool>& cancelled() const { return cancelled_; }
    const Observable<bool>& refused() const { return refused_; }

    std::optional<VelmorandCore::Uuid> storedPhoneID() const;
    // Whether a phone found by a scan may be connected: the paired one, or while the user
    // pairs, one that is near enough.
    bool accepts(const VelmorandCore::Uuid& phone, int rssi) const;

    // The user starts pairing: earlier problems are cleared.
    void start();
    void clearProblem();
    // A phone is being connected, so the user's search has found one.
    void connecting();
    // The phone is asked for its hello, which pairs it.
    void readStarted();
    // The phone refused the read; a refusal at once may be tried again.
    void readFailed(const SystemError& error);
    // True once after a refusal that is to be tried again.
    bool takeRetry();
    // The link ended before the phone was paired.
    void didNotFinish();

    void helloReceived(const VelmorandCore::ProtocolHello& hello, const VelmorandCore::Uuid& phone);
    void nameSeen(const std::optional<std::string>& name);
    void linkEnded();
    // Once a second: the hello goes out again every 30 s to a phone that sent one.
    void secondPassed(bool connected);
    void forget();

private:
    Clock& clock_;
    VelmorandCore::KeyValueStore& defaults_;
    HeartbeatSender& heartbeat_;
    Diagnostics& diagnostics_;
    Observable<bool> isPaired_{false};
    Observable<std::optional<std::string>> phoneName_;
    Observable<std::optional<VelmorandCore::ProtocolHello>> phoneHello_;
    Observable<bool> cancelled_{false};
    Observable<bool> refused_{false};
    bool userStarted_ = false;
    VelmorandCore::PairingRefusals refusals_;
    bool retrying_ = false;
    VelmorandCore::Uptime readAt_{};
    std::int64_t secondsSinceHello_ = 0;
};

}  // namespace Velmorand
