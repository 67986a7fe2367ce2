/*
 * Judges the phone link from the computer's writes and their answers, using two liveness trackers.
 * liveness_ hears only the phone app's own answers; replies_ hears any answer, including refusals
 * sent by the phone's stack. noteWrite and writeAnswered feed both trackers. watchLink and
 * probeIfDue run each second to look again for a missing write channel, drop a silent link or
 * probe the app. update turns liveness_'s verdict into the published link state and the
 * out-of-reach flag; linkEnded resets both trackers before it publishes.
 */
#include "Velmorand/link/LinkHealth.hpp"

#include <string>

#include "Velmorand/link/LinkSupport.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"

namespace Velmorand {

using namespace VelmorandCore;
using LinkSupport::issueText;
using LinkSupport::wholeSeconds;
using State = MacLinkLiveness::State;

namespace {

// A link that stayed away from confirmed at least this long gets a diagnostics line when it
// returns.
constexpr Seconds notConfirmedNote{5};
// Refusals are logged at most once per this span and counted in between.
constexpr Seconds refusalLogSpacing{60};
// An app answer to a write left unanswered this long is logged as late.
constexpr Seconds lateAnswer{3};

bool isConnected(const BlePeripheralHandle& peripheral) { return peripheral && peripheral->isConnected(); }

}  // namespace

LinkHealth::LinkHealth(Clock& clock, BleCentral& central, HeartbeatSender& heartbeat, SystemLog& log,
                       Diagnostics& diagnostics)
    : clock_(clock), central_(central), heartbeat_(heartbeat), log_(log), diagnostics_(diagnostics) {}

void LinkHealth::linkUp() {
    const auto now = clock_.wall();
    liveness_.linkUp(now);
    replies_.linkUp(now);
}

void LinkHealth::linkEnded(const Situation& now) {
    liveness_.reset();
    replies_.reset();
    update(now);
}

void LinkHealth::noteWrite(const Situation& now) {
    const auto wall = clock_.wall();
    liveness_.noteWrite(wall);
    replies_.noteWrite(wall);
    update(now);
}

void LinkHealth::writeAnswered(const Failure& error) {
    // A failure of the computer's own stack is no answer from the phone.
    if (error && !isAttError(*error)) return;
    const auto now = clock_.wall();
    // replies_ hears every ATT answer, refusals included, so a phone whose stack answers for a
    // stopped app still counts as answering.
    replies_.noteAnswer(now);
    // isAppAnswer sorts the ATT code: a code the app gives counts as its answer, and any other
    // code as the stack refusing for it.
    if (error && !MacLinkLiveness::isAppAnswer(error->code))
        noteAppRefusal(*error, now);
    else
        noteAppAnswer(now);
}

void LinkHealth::noteAppRefusal(const SystemError& error, Date now) {
    // Read before noteRefusal updates liveness_, so the logged seconds cover the wait up to this
    // refusal.
    const auto unanswered = liveness_.unansweredFor(now);
    ++refusalsUnlogged_;
    // For example, refusals at 0, 20, 40 and 70 s log twice: once with writes 1 at 0 s, and once
    // with writes 3 at 70 s. A wall clock set back also ends the throttle.
    const bool throttled =
        refusalLoggedAt_ && !LinkSupport::atLeastOrBackwards(now - *refusalLoggedAt_, refusalLogSpacing);
    if (!throttled) {
        diagnostics_.log("iPhone app did not answer: iOS replied for it",
                         {{"code", std::to_string(error.code)},
                          {"writes", std::to_string(refusalsUnlogged_)},
                          {"seconds", unanswered ? wholeSeconds(*unanswered) : "-"}});
        refusalsUnlogged_ = 0;
        refusalLoggedAt_ = now;
    }
    liveness_.noteRefusal(now);
}

void LinkHealth::noteAppAnswer(Date now) {
    // The first app answer after a logged refusal ends the run; refusals counted since the last
    // log line are reported as unlogged.
    if (refusalLoggedAt_) {
        diagnostics_.log("iPhone app answering again", {{"unlogged", std::to_string(refusalsUnlogged_)}});
        refusalsUnlogged_ = 0;
        refusalLoggedAt_.reset();
    }
    // Read before noteAnswer clears the unanswered time.
    const auto unanswered = liveness_.unansweredFor(now);
    if (unanswered && *unanswered >= lateAnswer) {
        diagnostics_.log("iPhone answered a write late", {{"seconds", wholeSeconds(*unanswered)}});
    }
    liveness_.noteAnswer(now);
}

void LinkHealth::watchLink(const Situation& now) {
    const bool connected = isConnected(now.peripheral);
    // The channel problem is asked only while connected, so a disconnected phone gives the watch
    // no problem to count.
    const auto problem = connected ? heartbeat_.channelProblem() : std::nullopt;
    const auto action = writeChannelWatch_.step(problem.has_value(), now.paired, clock_.uptime());
    switch (action.kind()) {
        case WriteChannelWatch::Action::Kind::lookAgain:
            diagnostics_.log("connected but no write channel: looking again",
                             {{"why", issueText(problem)}, {"for", wholeSeconds(action.missingFor()) + "s"}});
            now.peripheral->discoverServices({VelmorandBLE::serviceUUID()});
            break;
        case WriteChannelWatch::Action::Kind::reconnect:
            diagnostics_.log("connected but no write channel for 30 s: reconnecting", {{"why", issueText(problem)}});
            // Dropping the connection lets the link be made again with a fresh service discovery.
            central_.cancelConnection(now.peripheral);
            break;
        case WriteChannelWatch::Action::Kind::nothing: break;
    }

    // Silent means nothing answers at all: replies_, which counts even stack refusals, calls the
    // link unresponsive while it is paired and connected.
    const bool silent =
        now.paired && isConnected(now.peripheral) && replies_.state(clock_.wall()) == State::unresponsive;
    if (silentLinkWatch_.step(silent, clock_.uptime()) && now.peripheral) {
        diagnostics_.log("iPhone silent for a minute on a live connection: reconnecting");
        central_.cancelConnection(now.peripheral);
    }
}

void LinkHealth::probeIfDue(const Situation& now) {
    if (isConnected(now.peripheral) && liveness_.check(clock_.wall())) {
        LinkSupport::logLink(log_, "probing the iPhone app");
        heartbeat_.sendHeartbeat(Heartbeat::alive);
    }
}

void LinkHealth::update(const Situation& now) {
    const auto verdict = liveness_.state(clock_.wall());
    const bool watching = now.paired && now.poweredOn;
    // Reachable needs both liveness_'s confirmed verdict and the scanner's connected link; the
    // watch counts only while paired with Bluetooth on.
    const bool reachable = verdict == State::confirmed && now.linkConnected;
    const bool overdue = unreachableWatch_.step(reachable, watching, clock_.uptime());
    // Observers and the log hear of cantReach only when it flips.
    if (overdue != cantReach_.value()) {
        cantReach_.set(overdue);
        diagnostics_.log(overdue ? "iPhone out of reach for two minutes" : "iPhone reachable again");
    }
    const auto old = linkState_.value();
    // An unchanged verdict logs nothing and leaves observers quiet.
    if (verdict == old) return;
    logLinkState(old, verdict);
    linkState_.set(verdict);
}

void LinkHealth::logLinkState(State old, State verdict) {
    LinkSupport::logLink(log_, "link state " + std::string(toText(old)) + " -> " + std::string(toText(verdict)));
    const auto t = clock_.uptime();
    if (verdict == State::confirmed) {
        // For example, a link that left confirmed at 100 s uptime and returns at 108 s logs 8
        // seconds; a return at 103 s logs nothing.
        if (confirmingSince_ && t - *confirmingSince_ >= notConfirmedNote) {
            diagnostics_.log("link was not confirmed for a while", {{"seconds", wholeSeconds(t - *confirmingSince_)}});
        }
        confirmingSince_.reset();
    } else if (old == State::confirmed) {
        // Only the step away from confirmed starts the span, so passing through other states keeps
        // the first start.
        confirmingSince_ = t;
    }
    const bool betweenConfirmingAndConfirmed = (old == State::confirming && verdict == State::confirmed) ||
                                               (old == State::confirmed && verdict == State::confirming);
    // Flapping between confirming and confirmed stays out of diagnostics; every change still
    // reaches the system log above.
    if (!betweenConfirmingAndConfirmed) {
        diagnostics_.log("link state", {{"from", std::string(toText(old))}, {"to", std::string(toText(verdict))}});
    }
}

}  // namespace Velmorand
