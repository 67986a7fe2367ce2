#pragma once

#include <cstdint>
#include <optional>

#include "Platform/BleCentral.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Result.hpp"
#include "Platform/SystemLog.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/HeartbeatSender.hpp"
#include "VelmorandCore/link/LinkWatches.hpp"
#include "VelmorandCore/link/MacLinkLiveness.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Whether the link to the phone does its job, judged from the answers to the computer's writes:
// whether the phone's app answers (its Bluetooth stack may answer for an app that is not
// running), whether anything answers at all, whether the write channel is there and whether
// the phone stays in reach. Publishes the link's state, probes the app when an answer is
// overdue and drops a link that is of no use, so that it is made again.
class LinkHealth {
public:
    // What the scanner knows of the phone when the link is judged.
    struct Situation {
        BlePeripheralHandle peripheral;  // the phone being connected, or null
        bool paired = false;
        bool poweredOn = false;      // Bluetooth is on and started
        bool linkConnected = false;  // the scanner shows the link as connected
    };

    LinkHealth(Clock& clock, BleCentral& central, HeartbeatSender& heartbeat, SystemLog& log, Diagnostics& diagnostics);
    LinkHealth(const LinkHealth&) = delete;
    LinkHealth& operator=(const LinkHealth&) = delete;

    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    const Observable<VelmorandCore::MacLinkLiveness::State>& linkState() const { return linkState_; }
    // A paired phone out of reach for two minutes.
    const Observable<bool>& cantReach() const { return cantReach_; }

    // A new link period begins: the write channel was found, or the phone's services changed.
    void linkUp();
    void linkEnded(const Situation& now);
    void noteWrite(const Situation& now);
    // The answer to the write in flight, judged before the next write goes out, or that
    // write's unanswered time would be wiped by this answer.
    void writeAnswered(const Failure& error);
    // Once a second: looks for a missing write channel and drops a silent link.
    void watchLink(const Situation& now);
    // Once a second: an alive heartbeat when an answer of the app is overdue.
    void probeIfDue(const Situation& now);
    // Publishes the link's state and whether the phone is out of reach.
    void update(const Situation& now);

private:
    void noteAppRefusal(const SystemError& error, VelmorandCore::Date now);
    void noteAppAnswer(VelmorandCore::Date now);
    void logLinkState(VelmorandCore::MacLinkLiveness::State old, VelmorandCore::MacLinkLiveness::State verdict);

    Clock& clock_;
    BleCentral& central_;
    HeartbeatSender& heartbeat_;
    SystemLog& log_;
    Diagnostics& diagnostics_;
    VelmorandCore::MacLinkLiveness liveness_;  // the app's own answers
    VelmorandCore::MacLinkLiveness replies_;   // any answer, the stack's refusals too
    std::int64_t refusalsUnlogged_ = 0;
    std::optional<VelmorandCore::Date> refusalLoggedAt_;
    VelmorandCore::WriteChannelWatch writeChannelWatch_;
    VelmorandCore::SilentLinkWatch silentLinkWatch_;
    VelmorandCore::UnreachableWatch unreachableWatch_;
    std::optional<VelmorandCore::Uptime> confirmingSince_;
    Observable<VelmorandCore::MacLinkLiveness::State> linkState_{VelmorandCore::MacLinkLiveness::State::down};
    Observable<bool> cantReach_{false};
};

}  // namespace Velmorand
