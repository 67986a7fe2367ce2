// Two report sessions, the computer's and the phone's, talking over a link that drops,
// repeats, reorders and delays packets by seeded chance, on one virtual clock with a tick a
// second on each side. Whatever the link does, every request must end in exactly one
// outcome, in bounded time, and a success must carry the half that was sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "VelmorandCore/reports/ReportSession.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Millis = std::int64_t;

// Simulated time 0 is this Unix second on the computer's wall clock; the phone adds its own offset
// on top.
constexpr double unixStart = 1'700'000'000;
// Each session ticks once per 1000 ms of simulated time, at its own phase within the second.
constexpr Millis tickEvery = 1000;
constexpr Millis mostBusy = 41'000;    // a transfer out of idle at a time
constexpr Millis mostDirect = 41'000;  // from a request to its outcome
constexpr Millis mostQueued = 81'000;  // the same for a request that had to wait
constexpr double clockSlack = 0.002;   // the stamps are whole milliseconds
constexpr ProtocolHello hello{11, 0};

// One request made by a side, filled in as its effects come back; checkOutcomes reads it after the
// run.
struct Request {
    Millis madeAt;
    // True when the transfer was not idle at the moment of asking, which allows the longer
    // mostQueued bound.
    bool queued;
    // Taken from the request packet when it is sent; a success is matched to the peer's built map
    // by it.
    std::optional<std::uint32_t> id;
    // Counted rather than flagged, so a second outcome is caught as well as a missing one.
    int outcomes = 0;
    // Stays -1 when no outcome came.
    Millis finishedAt = -1;
    std::optional<ReportOutcome> outcome;
};

// A packet on its way to a side; order breaks ties between equal arrival times so delivery is
// reproducible.
struct InFlight {
    Millis arrives;
    std::uint64_t order;
    Bytes bytes;
};

// One end of the exchange: its session, its clocks, its end of the link and the bookkeeping of its
// requests.
struct Side {
    const char* name;
    ReportSession session;
    ReportPacket::Direction writes;
    double wallAhead;  // of the computer's wall clock, seconds
    // Random per side, so the two monotonic clocks share no origin.
    double continuousBase;
    // The millisecond within each second at which this side ticks: a multiple of 10 from 0 to 990.
    Millis tickPhase;
    // Passed to sendSection; drawn from 20 to 200.
    std::int64_t chunkSize;

    std::deque<Bytes> outbox;  // report packets waiting for the link
    // Earliest time the link takes the next packet from outbox.
    Millis nextWrite = 0;
    // Arrival time of the last packet that was not held back; later packets that are not held back
    // never arrive before it.
    Millis lastArrival = 0;
    std::vector<InFlight> inbound;  // on the way to this side

    // A section the peer asked for, handed to the session only once readyAt has passed.
    struct Build {
        std::uint32_t id;
        Millis readyAt;
        ReportSection section;
    };
    std::optional<Build> build;
    // Every section built, keyed by the id it was asked under, so the asking side's success can be
    // compared with what was sent.
    std::map<std::uint32_t, ReportSection> built;

    // Sorted ask times; nextAsk is the first one not yet handled.
    std::vector<Millis> askAt;
    std::size_t nextAsk = 0;
    std::vector<Request> requests;
    // Indexes into requests of the one in progress and of the one waiting behind it.
    std::optional<std::size_t> running, queued;
    // Set while the transfer is out of idle; checkBusy fails the run if it stays set longer than
    // mostBusy.
    std::optional<Millis> busySince;

    // The phone at t = 1500 with wallAhead 20 reads 1'700'000'021.5 Unix seconds.
    Date wall(Millis t) const { return Date::fromUnix(unixStart + double(t) / 1000 + wallAhead); }
    ContinuousInstant now(Millis t) const { return ContinuousInstant(Seconds(continuousBase + double(t) / 1000)); }
};

class Exchange {
public:
    // All randomness comes from one seeded generator, drawn in a fixed order, so a seed replays
    // the whole run.
    Exchange(std::uint32_t seed, double loss, bool phoneAsks)
        : random_(seed),
          loss_(loss),
          computer_(makeSide("computer", ReportPacket::Direction::macToPhone, 0)),
          phone_(makeSide("phone", ReportPacket::Direction::phoneToMac, uniform(-3600.0, 3600.0))) {
        // uniform(1, 4) stays below 4, so the computer asks 1 to 3 times and the phone, when it
        // asks, 1 or 2 times.
        schedule(computer_, int(uniform(1, 4)));
        if (phoneAsks) schedule(phone_, int(uniform(1, 3)));
    }

    // Empty when every property held, else the first that did not.
    std::string run() {
        // Leaves 130 s after the last ask, more than mostQueued, for requests to end.
        const Millis end = std::max(lastAsk(computer_), lastAsk(phone_)) + 130'000;
        // Time jumps to the next moment anything can happen instead of walking every millisecond;
        // the first failure stops the loop.
        for (Millis t = 0; t <= end && failure_.empty(); t = nextEvent(t)) {
            // Sessions act first, then each link may carry one packet, then the busy bound is
            // checked for this instant.
            step(computer_, phone_, t);
            step(phone_, computer_, t);
            pump(computer_, phone_, t);
            pump(phone_, computer_, t);
            checkBusy(computer_, t);
            checkBusy(phone_, t);
        }
        if (failure_.empty()) checkOutcomes(computer_, phone_);
        if (failure_.empty()) checkOutcomes(phone_, computer_);
        return failure_;
    }

    const std::vector<Request>& requests(bool ofComputer) const {
        return ofComputer ? computer_.requests : phone_.requests;
    }

private:
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    Millis millis(Millis low, Millis high) { return std::uniform_int_distribution<Millis>(low, high)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    Side makeSide(const char* name, ReportPacket::Direction writes, double wallAhead) {
        // Drawn from 1 up, so the starting id is never zero.
        const auto first = std::uniform_int_distribution<std::uint32_t>(1, UINT32_MAX)(random_);
        // A braced initializer is evaluated left to right, so these draws come in the same order
        // for every seed.
        return Side{name,           ReportSession(first), writes, wallAhead, uniform(0, 1e6), millis(0, 99) * 10,
                    millis(20, 200)};
    }

    void schedule(Side& side, int count) {
        // Times from 0 to 120 s, sorted so step can take them in order through nextAsk.
        for (int i = 0; i < count; ++i) side.askAt.push_back(millis(0, 120'000));
        std::sort(side.askAt.begin(), side.askAt.end());
    }

    static Millis lastAsk(const Side& side) { return side.askAt.empty() ? 0 : side.askAt.back(); }

    std::string text() {
        // Plain letters, JSON escapes, a newline and multi-byte UTF-8, so encoding and escaping
        // get exercised.
        static const char* const pieces[] = {"a", "b", "z", "K", "7", " ", "\"", "\\", "é", "→", "\n", "€", "/"};
        std::string out;
        // From 0 to 40 pieces, so some texts are empty.
        for (Millis n = millis(0, 40); n > 0; --n) out += pieces[millis(0, std::size(pieces) - 1)];
        return out;
    }

    // A half that fits its budget as it stands (events oldest first), so it must arrive unchanged.
    ReportSection randomSection(const Side& side) {
        ReportSection section{side.writes == ReportPacket::Direction::macToPhone ? ReportSide::mac
                                                                                 : ReportSide::iPhone};
        for (Millis b = millis(0, 3); b > 0; --b) {
            ReportBlock block{text(), {}};
            for (Millis l = millis(0, 12); l > 0; --l) block.lines.push_back(text());
            section.blocks.push_back(std::move(block));
        }
        // Events start 600 s before the base and advance 0 to 10 s in quarter seconds, so their
        // times never go down.
        double at = unixStart - 600;
        for (Millis e = millis(0, 30); e > 0; --e) {
            at += 0.25 * double(millis(0, 40));
            section.events.push_back({Date::fromUnix(at), text()});
        }
        for (Millis n = millis(0, 2); n > 0; --n) section.notes.push_back(text());
        return section;
    }

    void fail(const Side& side, Millis t, const std::string& what) {
        // Only the first failure is kept.
        if (!failure_.empty()) return;
        std::ostringstream out;
        out << side.name;
        // A negative t, as checkOutcomes passes for state at the end, prints no time.
        if (t >= 0) out << " at " << double(t) / 1000 << " s";
        out << ": " << what;
        failure_ = out.str();
    }

    // Carries out what one call of the session returned; `caller` is the request being made.
    void apply(Side& side, const ReportEffects& effects, Millis t, std::optional<std::size_t> caller = {}) {
        for (const auto& effect : effects) {
            if (const auto* send = std::get_if<ReportEffect::Send>(&effect.value)) {
                if (std::holds_alternative<ReportPacket::Request>(send->packet.body)) {
                    // This side's request starts: the one being made, or the one that waited.
                    const auto index = caller ? caller : side.queued;
                    if (!index) return fail(side, t, "a request packet for no request");
                    side.requests[*index].id = send->packet.id;
                    side.running = index;
                    // A waiting request that starts no longer waits, so a later ask may queue
                    // again.
                    if (index == side.queued) side.queued.reset();
                    side.busySince = t;
                }
                // Every packet, of any kind, is encoded in this side's direction and waits for
                // pump.
                side.outbox.push_back(send->packet.encode(side.writes));
            } else if (const auto* build = std::get_if<ReportEffect::BuildSection>(&effect.value)) {
                // The build is delayed 0 to 2 s, but the section is stored in built at once,
                // before it is sent.
                side.build = Side::Build{build->id, t + millis(0, 2000), randomSection(side)};
                side.built[build->id] = side.build->section;
                side.busySince = t;
            } else if (const auto* finished = std::get_if<ReportEffect::Finished>(&effect.value)) {
                // A request that waited and gave up ends as busy; any other outcome is the running one's.
                const auto& missing = finished->outcome.missing;
                const bool gaveUp = missing && missing->failure() == ReportTransfer::Failure::busy;
                // An outcome returned by a request call belongs to that call; otherwise a busy
                // failure goes to the waiting request and anything else to the running one.
                const auto index = caller ? caller : gaveUp ? side.queued : side.running;
                if (!index) return fail(side, t, "an outcome for no request");
                auto& request = side.requests[*index];
                ++request.outcomes;
                request.finishedAt = t;
                request.outcome = finished->outcome;
                if (index == side.running) side.running.reset();
                if (index == side.queued) side.queued.reset();
            } else {
                // Any other effect kind discards every packet the link has not yet taken.
                side.outbox.clear();
            }
        }
        // Decided by the session's own state after all effects, whatever the effects marked.
        if (side.session.transfer().isIdle()) side.busySince.reset();
        if (!side.session.transfer().isIdle() && !side.busySince) side.busySince = t;
    }

    void step(Side& side, Side& peer, Millis t) {
        // Arrivals first, in the order the link hands them over.
        std::vector<InFlight> due;
        // Moves every packet due by t out of inbound; later ones stay.
        std::erase_if(side.inbound, [&](InFlight& packet) {
            if (packet.arrives > t) return false;
            due.push_back(std::move(packet));
            return true;
        });
        std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
            return std::tie(a.arrives, a.order) < std::tie(b.arrives, b.order);
        });
        for (const auto& packet : due) {
            // Decoded with the peer's direction, the one the peer encoded them with.
            const auto decoded = ReportPacket::decode(packet.bytes, peer.writes);
            if (!decoded) return fail(side, t, "a packet from the peer that does not decode");
            apply(side, side.session.receive(*decoded, side.wall(t), side.now(t)), t);
        }
        if (side.build && side.build->readyAt <= t) {
            // Moved out and reset before sendSection, because the effects it returns may schedule
            // a new build.
            const auto build = std::move(*side.build);
            side.build.reset();
            apply(side, side.session.sendSection(build.section, build.id, side.wall(t), side.now(t), side.chunkSize),
                  t);
        }
        // nextEvent never steps past this millisecond, so no tick is missed.
        if (t % tickEvery == side.tickPhase) apply(side, side.session.tick(side.now(t)), t);
        // Handles every ask due by t; an ask skipped below is still used up.
        while (side.nextAsk < side.askAt.size() && side.askAt[side.nextAsk] <= t) {
            ++side.nextAsk;
            // Never over a waiting request: a replaced one ends without an outcome by design.
            if (side.queued) continue;
            // queued is decided before the call, by whether a transfer was already under way.
            side.requests.push_back({t, !side.session.transfer().isIdle()});
            const std::size_t index = side.requests.size() - 1;
            if (side.requests[index].queued) side.queued = index;
            // Passes the new index, so a request packet or an outcome from this call is booked to
            // it.
            apply(side, side.session.request(hello, true, side.now(t)), t, index);
        }
    }

    // The link takes one packet every 5 to 15 ms.
    void pump(Side& from, Side& to, Millis t) {
        // At most one packet per side per call, spaced 5 to 15 ms apart by nextWrite.
        if (from.outbox.empty() || from.nextWrite > t) return;
        Bytes bytes = std::move(from.outbox.front());
        from.outbox.pop_front();
        from.nextWrite = t + millis(5, 15);
        // A lost packet has still used its slot on the link.
        if (chance(loss_)) return;
        Millis arrives = t + millis(10, 60);
        // At half the loss rate a packet is held back 100 to 2000 ms and skips lastArrival, so
        // later packets may pass it.
        if (chance(loss_ / 2)) {
            arrives += millis(100, 2000);  // overtaken by later packets
        } else {
            arrives = std::max(arrives, from.lastArrival);
            from.lastArrival = arrives;
        }
        // At half the loss rate a second copy arrives 1 to 500 ms after the first; at loss 0 there
        // are no drops, hold-backs or copies.
        if (chance(loss_ / 2)) to.inbound.push_back({arrives + millis(1, 500), order_++, bytes});
        to.inbound.push_back({arrives, order_++, std::move(bytes)});
    }

    void checkBusy(const Side& side, Millis t) {
        // Strictly longer than mostBusy fails; exactly 41 s is allowed.
        if (side.busySince && t - *side.busySince > mostBusy) fail(side, t, "a transfer out of idle for over 41 s");
    }

    Millis nextEvent(Millis t) const {
        Millis next = t + tickEvery;
        for (const Side* side : {&computer_, &phone_}) {
            // With t = 2350, a tickPhase of 300 gives 3300 and a tickPhase of 500 gives 2500.
            next = std::min(next,
                            t - t % tickEvery + side->tickPhase + (side->tickPhase <= t % tickEvery ? tickEvery : 0));
            for (const auto& packet : side->inbound) next = std::min(next, packet.arrives);
            if (side->build) next = std::min(next, side->build->readyAt);
            if (side->nextAsk < side->askAt.size()) next = std::min(next, side->askAt[side->nextAsk]);
            if (!side->outbox.empty()) next = std::min(next, side->nextWrite);
        }
        // The floor of t + 1 keeps time moving even when a candidate is already due.
        return std::max(next, t + 1);
    }

    void checkOutcomes(const Side& side, const Side& peer) {
        // A request still running or waiting, or a session still active, fails the run.
        if (side.running || side.queued || side.session.isActive()) return fail(side, -1, "still busy at the end");
        for (const auto& request : side.requests) {
            std::ostringstream what;
            what << "the request made at " << double(request.madeAt) / 1000 << " s";
            // Zero or several outcomes both fail; with zero, finishedAt is -1.
            if (request.outcomes != 1) return fail(side, request.finishedAt, what.str() + " did not end exactly once");
            // Measured from madeAt: 41 s for a direct request, 81 s for one that waited.
            if (request.finishedAt - request.madeAt > (request.queued ? mostQueued : mostDirect)) {
                return fail(side, request.finishedAt, what.str() + " took too long");
            }
            const auto& outcome = *request.outcome;
            // On a perfect link a request may fail only as busy or peerBusy, and only when the
            // peer also asks, so two requests can cross.
            if (loss_ == 0 && !outcome.section) {
                const auto failure = outcome.missing->failure();
                const bool crossed =
                    failure == ReportTransfer::Failure::peerBusy || failure == ReportTransfer::Failure::busy;
                if (!crossed || peer.askAt.empty())
                    return fail(side, request.finishedAt, what.str() + " failed without loss");
            }
            if (!outcome.section) continue;
            // A success must carry a known id and a section equal to the one the peer built under
            // that id.
            if (!request.id || peer.built.at(*request.id) != *outcome.section) {
                return fail(side, request.finishedAt, what.str() + " got another half than was sent");
            }
            // The phone's offset minus the computer's; seen from the phone the sign flips.
            const double trueAhead = peer.wallAhead - side.wallAhead;
            const auto& clock = *outcome.clock;
            // Written as a negated comparison so a NaN measurement fails too.
            if (!(std::abs(clock.otherAhead.count() - trueAhead) <= clock.uncertainty.count() + clockSlack)) {
                return fail(side, request.finishedAt, what.str() + " measured the clock beyond its uncertainty");
            }
        }
    }

    // Declared before the sides, so it is seeded before makeSide draws from it.
    std::mt19937_64 random_;
    double loss_;
    Side computer_;
    Side phone_;
    // Shared by both directions of the link.
    std::uint64_t order_ = 0;
    std::string failure_;
};

}  // namespace

TEST(ReportExchange, EveryRequestEndsOnceWhateverTheLinkDoes) {
    constexpr std::uint32_t seeds = 2200;
    int successes = 0, failures = 0, queued = 0, shown = 0;
    for (std::uint32_t seed = 0; seed < seeds; ++seed) {
        // Loss runs over 0, 0.1 up to 1.0; seed 27 gives 0.5 and, being odd, has both sides ask.
        const double loss = double(seed % 11) / 10;
        const bool phoneAsks = seed % 2 == 1;
        Exchange exchange(seed, loss, phoneAsks);
        const auto failure = exchange.run();
        // shown counts every failing seed, but only the first five are printed.
        if (!failure.empty() && shown++ < 5) {
            ADD_FAILURE() << "seed " << seed << ", loss " << seed % 11 * 10 << " %" << (phoneAsks ? ", both ask" : "")
                          << ": " << failure;
        }
        for (const bool ofComputer : {true, false}) {
            for (const auto& request : exchange.requests(ofComputer)) {
                (request.outcome && request.outcome->section ? successes : failures) += 1;
                queued += request.queued;
            }
        }
    }
    EXPECT_EQ(shown, 0);
    // The runs reach both ends and the queue.
    EXPECT_GT(successes, 1000);
    EXPECT_GT(failures, 1000);
    EXPECT_GT(queued, 100);
}
