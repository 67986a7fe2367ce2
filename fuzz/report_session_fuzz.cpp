// Drives one report session with operations read from the input: packets from the peer (as
// raw frames and as well-formed packets for the ids in play), ticks, requests, built halves,
// cancels and the end of the link. Whatever the order, no request gets two outcomes, and no
// transfer is still running after a tick 40 s past its start.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "FuzzInput.hpp"
#include "VelmorandCore/reports/ReportSession.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

struct Driver {
    ReportSession session{1};
    double now = 100;
    Date wall = Date::fromUnix(1'700'000'000);
    std::optional<std::uint32_t> building;
    std::vector<std::uint32_t> ids{1};
    int requests = 0;
    int outcomes = 0;
    std::optional<double> busySince;

    void apply(const ReportEffects& effects) {
        for (const auto& effect : effects) {
            if (const auto* build = std::get_if<ReportEffect::BuildSection>(&effect.value)) {
                building = build->id;
                busySince = now;
            }
            if (const auto* send = std::get_if<ReportEffect::Send>(&effect.value)) {
                ids.push_back(send->packet.id);
                if (std::holds_alternative<ReportPacket::Request>(send->packet.body)) busySince = now;
            }
            if (std::holds_alternative<ReportEffect::Finished>(effect.value)) ++outcomes;
        }
        check(outcomes <= requests);
        const bool busy = !session.transfer().isIdle();
        if (!busy) busySince.reset();
        if (busy && !busySince) busySince = now;
    }

    ReportPacket::Body body(FuzzInput& in) {
        switch (in.byte() % 7) {
            case 0: return ReportPacket::Request{};
            case 1: {
                const std::uint32_t total = in.u32() % 70'000;
                const std::uint16_t chunks = std::uint16_t(in.byte() * 5);
                return ReportPacket::Header{total, chunks, in.u32(), std::int64_t(in.u32()) * 1000, in.u32()};
            }
            case 2: {
                const std::uint16_t index = in.byte();
                const auto bytes = in.take(in.byte() % 32);
                return ReportPacket::Chunk{index, {bytes.begin(), bytes.end()}};
            }
            case 3: {
                ReportPacket::Resend resend;
                for (int n = in.byte() % 8; n > 0; --n) resend.indexes.push_back(in.byte());
                return resend;
            }
            case 4: return ReportPacket::Ack{in.byte() % 2 == 1};
            case 5: return ReportPacket::Cancel{};
            default: return ReportPacket::Busy{};
        }
    }

    void step(FuzzInput& in) {
        switch (in.byte() % 8) {
            case 0: {
                const auto frame = in.take(in.byte());
                if (const auto packet = ReportPacket::decode(frame, ReportPacket::Direction::phoneToMac)) {
                    apply(session.receive(*packet, wall, ContinuousInstant(Seconds(now))));
                }
                break;
            }
            case 1: {
                const std::uint32_t id = ids[in.byte() % ids.size()] + in.byte() % 2;
                apply(session.receive({id, body(in)}, wall, ContinuousInstant(Seconds(now))));
                break;
            }
            case 2: {
                now += in.byte() / 8.0;
                wall = wall + Seconds(in.byte() / 8.0);
                apply(session.tick(ContinuousInstant(Seconds(now))));
                // A tick ends every transfer that is 40 s old.
                if (busySince) check(now - *busySince < 40);
                break;
            }
            case 3: {
                ++requests;
                const std::uint8_t version = in.byte();
                const auto hello = version == 0 ? std::nullopt : std::optional(ProtocolHello{version, 0});
                apply(session.request(hello, in.byte() % 8 != 0, ContinuousInstant(Seconds(now))));
                break;
            }
            case 4: {
                if (!building) break;
                ReportSection half{ReportSide::mac, {{"block", {"a line"}}}, {{wall, "event"}}, {}};
                apply(session.sendSection(half, *building, wall, ContinuousInstant(Seconds(now)),
                                          std::int64_t(in.byte()) - 8));
                building.reset();
                break;
            }
            case 5: apply(session.cancel()); break;
            case 6:
                apply(session.peerDisconnected());
                check(!session.isActive() && !session.isRequesting());
                break;
            default: now += in.byte() / 100.0; break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in({data, size});
    Driver driver;
    while (!in.done()) driver.step(in);
    return 0;
}
