/*
 * Runs the report exchange for this computer. Scanner events, the one-second tick and the user's
 * start and cancel each feed the core ReportSession. handle then carries out the effects the
 * session returns, in order: sending packets, building and sending this computer's half, dropping
 * queued chunks, or filing the finished report. isGathering_ marks a report the user is waiting
 * for. It is set before a request and cleared before a cancel, so a Finished effect files only
 * while the user still waits.
 */
#include "Velmorand/shell/ProblemReportMail.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include "VelmorandCore/reports/ProblemReport.hpp"
#include "VelmorandCore/support/Overloaded.hpp"

namespace Velmorand {

namespace {

using VelmorandCore::ReportEffect;
using VelmorandCore::ReportPacket;

// Room a report packet's frame takes beside its chunk in one write.
constexpr std::int64_t chunkOverhead = 8;

std::uint32_t firstRequestID(RandomSource& random) {
    // 1 to 2^32 - 1: the session's ids are never 0.
    return static_cast<std::uint32_t>(random.uniform(0, std::numeric_limits<std::uint32_t>::max() - 1) + 1);
}

}  // namespace

// session_ is built from ports_.random, which works only because ports_ is declared before
// session_.
ProblemReportMail::ProblemReportMail(Ports ports) : ports_(std::move(ports)), session_(firstRequestID(ports_.random)) {
    auto& scanner = ports_.scanner;
    scanner.onReportPacket = lifetime_.guard([this](const ReportPacket& packet) { receive(packet); });
    scanner.onReportLinkEnded = lifetime_.guard([this] { linkEnded(); });
    // Leftovers of earlier runs; a failure leaves them for the next launch.
    (void)ports_.files.sweep();
    auto before = scanner.onSecond;
    // The new handler wraps whatever was installed before and calls it first, so earlier listeners
    // keep their ticks.
    scanner.onSecond = [before = std::move(before), mine = lifetime_.guard([this] { tick(); })]() mutable {
        if (before) before();
        mine();
    };
}

void ProblemReportMail::start() {
    if (isGathering_.value()) return;
    // The flag is set before the request's effects run, so a Finished that comes back at once
    // still files the report.
    isGathering_.set(true);
    ports_.diagnostics.log("problem report: asked for");
    auto& scanner = ports_.scanner;
    handle(session_.request(scanner.phoneHello().value(), scanner.hasWriteChannel(), ports_.clock.continuous()));
}

void ProblemReportMail::cancel() {
    if (!isGathering_.value()) return;
    ports_.diagnostics.log("problem report: cancelled");
    // The flag is cleared before the session's cancel effects run, so finished ignores any
    // Finished among them.
    isGathering_.set(false);
    handle(session_.cancel());
}

void ProblemReportMail::receive(const ReportPacket& packet) {
    handle(session_.receive(packet, ports_.clock.wall(), ports_.clock.continuous()));
}

void ProblemReportMail::linkEnded() { handle(session_.peerDisconnected()); }

void ProblemReportMail::tick() { handle(session_.tick(ports_.clock.continuous())); }

void ProblemReportMail::handle(const VelmorandCore::ReportEffects& effects) {
    // Effects run in the order given; sendOwnHalf feeds its own follow-up effects back in here.
    for (const auto& effect : effects) {
        std::visit(
            VelmorandCore::Overloaded{
                [this](const ReportEffect::Send& e) { send(e.packet); },
                [this](const ReportEffect::BuildSection& e) { sendOwnHalf(e.id); },
                [this](const ReportEffect::Finished& e) { finished(e.outcome); },
                [this](const ReportEffect::DropQueuedChunks&) {
                    ports_.diagnostics.log("problem report: the transfer ended, dropping the chunks still queued");
                    ports_.scanner.heartbeat().dropQueuedReports();
                },
            },
            effect.value);
    }
}

void ProblemReportMail::send(const ReportPacket& packet) {
    const auto& hello = ports_.scanner.phoneHello().value();
    // A phone that does not speak the exchange would take the bytes for something else.
    if (!hello || !ReportPacket::isSupported(hello->version)) return;
    // Refused, and so dropped, unless the link can be written; the exchange's time-outs follow.
    (void)ports_.scanner.heartbeat().send(packet.encode(ReportPacket::Direction::macToPhone),
                                          VelmorandCore::MacOutbox::Kind::report());
}

std::int64_t ProblemReportMail::chunkSize() {
    const auto length = ports_.scanner.heartbeat().maxWriteLength();
    if (!length) return 0;
    // This is the maximum write length less the frame overhead: a 185-byte limit leaves 177 bytes
    // per chunk. With no known length, or one under 8 bytes, the size is 0.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(*length) - chunkOverhead);
}

void ProblemReportMail::sendOwnHalf(std::uint32_t id) {
    // Answered whether or not the user is gathering a report: the phone may have started it.
    ports_.diagnostics.log("problem report: the iPhone asked for this Mac's half");
    // This half is built fresh for every request the session asks for.
    const auto section = ports_.macHalf();
    const auto more = session_.sendSection(section, id, ports_.clock.wall(), ports_.clock.continuous(), chunkSize());
    // Counts only the Send effects among those returned, for the log line below.
    const auto packets = std::count_if(more.begin(), more.end(), [](const ReportEffect& effect) {
        return std::holds_alternative<ReportEffect::Send>(effect.value);
    });
    ports_.diagnostics.log("problem report: sending this Mac's half",
                           {{"packets", std::to_string(packets)}, {"chunkBytes", std::to_string(chunkSize())}});
    handle(more);
}

void ProblemReportMail::finished(const VelmorandCore::ReportOutcome& outcome) {
    // After a cancel the user no longer waits for anything.
    if (!isGathering_.value()) return;
    isGathering_.set(false);
    ports_.diagnostics.log("problem report: opening the email", {{"iPhoneHalf", outcome.section ? "yes" : "no"}});
    file(outcome);
}

void ProblemReportMail::file(const VelmorandCore::ReportOutcome& outcome) {
    namespace Report = VelmorandCore::ProblemReport;
    // This computer's half is read again here, at filing time, and not taken from the exchange.
    const auto mac = ports_.macHalf();
    const auto now = ports_.clock.wall();
    const auto zone = ports_.timeZoneID();
    auto text = Report::text(mac, outcome.section, outcome.missing, outcome.clock, now, zone, ports_.redactor());
    const auto path = ports_.files.write(Report::fileName(now, zone), text);
    // When the file cannot be written, the report stops here and onFiled is never called.
    if (!path) {
        ports_.diagnostics.log("problem report: could not write the file");
        return;
    }
    // When the phone's half never came, phoneBuild is none and the subject gets no phone build.
    const auto phoneBuild = outcome.section ? Report::appBuild(*outcome.section) : std::nullopt;
    FiledReport report{
        .path = path.value(),
        .text = std::move(text),
        .subject = Report::subject(Report::appBuild(mac), phoneBuild),
        .versions = Report::versionLine(mac, outcome.section),
    };
    if (onFiled) onFiled(report);
}

}  // namespace Velmorand
