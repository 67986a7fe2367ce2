/*
 * Gathers the computer's half of a problem report. input reads the clock once and snapshots every
 * controller into a MacHalfState. The block builders turn that snapshot into six text blocks, and
 * input then adds the diagnostics log, recent locks, signal trace, levels and heads-up marks, all
 * measured against that one uptime. section pairs this input with a redactor built from the names
 * as they are now. Both are rebuilt on every call, so two calls can differ.
 */
#include "Velmorand/shell/ProblemReportHalf.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "Velmorand/shell/DiagnosticsLog.hpp"
#include "Velmorand/shell/ReportDump.hpp"
#include "VelmorandCore/engine/WarnLevel.hpp"
#include "VelmorandCore/link/Compatibility.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

using VelmorandCore::ReportBlock;
using VelmorandCore::Settings;
using VelmorandCore::toText;

std::string yesNo(bool value) { return value ? "yes" : "no"; }
// Empty text, as for an unknown version or build, reads "?".
std::string orQuestionMark(const std::string& text) { return text.empty() ? "?" : text; }

// Fixed English names for the enum's values; a value that none of the cases covers reads "?".
std::string_view initiatorName(VelmorandCore::PauseInitiator initiator) {
    switch (initiator) {
        case VelmorandCore::PauseInitiator::mac: return "mac";
        case VelmorandCore::PauseInitiator::phone: return "phone";
        case VelmorandCore::PauseInitiator::app: return "app";
    }
    return "?";
}

// Same pattern: fixed English names, with "?" for anything the cases do not cover.
std::string_view compatibilityName(VelmorandCore::Compatibility compatibility) {
    switch (compatibility) {
        case VelmorandCore::Compatibility::compatible: return "compatible";
        case VelmorandCore::Compatibility::updateOtherApp: return "updateOtherApp";
        case VelmorandCore::Compatibility::updateThisApp: return "updateThisApp";
    }
    return "?";
}

// Same pattern for heads-up marks: each kind's name, or "?" for anything unlisted.
std::string_view markName(LockLearningHooks::HeadsUpMark::Kind kind) {
    using Kind = LockLearningHooks::HeadsUpMark::Kind;
    switch (kind) {
        case Kind::sent: return "sent";
        case Kind::notSent: return "notSent";
        case Kind::takenBack: return "takenBack";
        case Kind::timerStarted: return "timerStarted";
        case Kind::timerReset: return "timerReset";
    }
    return "?";
}

// This side's hello: the version it speaks and the oldest peer it accepts. It feeds both the
// Device line and the compatibility check in the Link block, so the two always agree.
constexpr VelmorandCore::ProtocolHello ownHello{VelmorandCore::ProtocolVersion::current,
                                                VelmorandCore::ProtocolVersion::oldestPeer};

ReportBlock deviceBlock(const MacHalfState& s) {
    // Stays "nothing yet" until the phone has sent its hello; after that, version 4 with oldest
    // peer 2 reads "4 (oldest peer 2)".
    std::string hello = "nothing yet";
    if (s.phoneHello)
        hello =
            std::to_string(s.phoneHello->version) + " (oldest peer " + std::to_string(s.phoneHello->oldestPeer) + ")";
    return {"Device",
            {"App: Velmorand for Linux " + orQuestionMark(s.app.version), "App build: " + orQuestionMark(s.app.build),
             // The core finds the system's line by this prefix.
             "macOS: " + orQuestionMark(s.app.kernelRelease), "Model: " + s.app.model,
             "Protocol: speaks " + std::to_string(ownHello.version) + ", oldest peer " +
                 std::to_string(ownHello.oldestPeer) + "; iPhone said " + hello}};
}

ReportBlock linkBlock(const MacHalfState& s) {
    // A write-channel problem reads as its text; no problem reads "none".
    const auto channel = s.writeChannelProblem ? std::string(toText(*s.writeChannelProblem)) : std::string("none");
    return {"Link",
            {"paired: " + yesNo(s.isPaired), "connection: " + std::string(toText(s.link)),
             "liveness: " + std::string(toText(s.liveness)), "write channel: " + channel,
             "unreachable for two minutes: " + yesNo(s.cantReach),
             "compatibility: " + std::string(compatibilityName(checkCompatibility(ownHello, s.phoneHello))),
             "lock phase: " + std::string(toText(s.phase))}};
}

ReportBlock pauseBlock(const VelmorandCore::PauseState& pause) {
    // An active pause gives five lines. A missing start time reads "?" and a missing end reads
    // "when turned off".
    if (!pause.isPaused) return {"Pause", {"not paused"}};
    // The label is the asking app's name: not the maker's business.
    return {"Pause",
            {"paused since " + (pause.startedAt ? ReportDump::date(*pause.startedAt) : "?"),
             "ends: " + (pause.endsAt ? ReportDump::date(*pause.endsAt) : "when turned off"),
             "started by: " + std::string(initiatorName(pause.initiator)),
             "display kept awake: " + yesNo(pause.keepAwake), "ends when back: " + yesNo(pause.endsWhenBack)}};
}

ReportBlock settingsBlock(const MacHalfState& s) {
    ReportBlock block{"Settings", {}};
    // Stored and in-force settings share engineLines, so each setting appears twice under its
    // prefix, as in "stored: lock level -70 dBm" beside "in force: lock level -75 dBm".
    for (const auto& line : engineLines(s.stored)) block.lines.push_back("stored: " + line);
    for (const auto& line : engineLines(s.inForce)) block.lines.push_back("in force: " + line);
    // The warning level comes from the in-force lock level, the usual-signal profile and the
    // snapshot's wall time, not from the stored settings.
    const double warn = VelmorandCore::WarnLevel::level(s.inForce.farThreshold, s.presence, s.wallNow);
    block.lines.push_back("warning level in force " + integerText(warn) + " dBm");
    block.lines.push_back("lock notice on: " + yesNo(s.lockNoticeEnabled));
    block.lines.push_back("other apps may pause: " + yesNo(s.allowExternalPause));
    block.lines.push_back("start at login: " + yesNo(s.startAtLogin));
    block.lines.push_back("debug log on: " + yesNo(s.debugLogEnabled));
    return block;
}

ReportBlock learnedBlock(const MacHalfState& s) {
    // Without a note the line reads "none". With one, signal -80.4 and watch -72 give "signal -80
    // watch -72", since integerText truncates.
    const auto note = s.notWatching ? "signal " + integerText(s.notWatching->signal) + " watch " +
                                          integerText(s.notWatching->watchLevel)
                                    : std::string("none");
    return {"Learned levels and notes",
            {"sensitivity learning: " + ReportDump::cut(ReportDump::of(s.learning)),
             "usual signal: " + ReportDump::cut(ReportDump::of(s.presence)),
             "fast drop: " + ReportDump::cut(ReportDump::of(s.fastDrop)),
             "idle lock: " + ReportDump::cut(ReportDump::of(s.idleLock)), "not watching note: " + note}};
}

ReportBlock countsBlock(const VelmorandCore::UsageSummary& u) {
    // The four counts share one line, each printed by std::to_string of the summary's value.
    return {"Counts",
            {"automatic locks " + std::to_string(u.locks) + ", answers " + std::to_string(u.answers) + ", right " +
             std::to_string(u.rightPercent) + "%, hours watching " + std::to_string(u.hours)}};
}

}  // namespace

// Truncates toward zero, so 3.9 reads "3" and -0.5 reads "0".
std::string integerText(double value) {
    // 2^63: the first double beyond the 64-bit integers.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value)) return "?";
    const double whole = std::trunc(value);
    // The lower bound is inclusive because -2^63 is itself the smallest 64-bit integer. Anything
    // at or above 2^63, such as 1e19, reads "?", as does NaN or infinity.
    if (whole >= limit || whole < -limit) return "?";
    return std::to_string(static_cast<std::int64_t>(whole));
}

std::vector<std::string> engineLines(const Settings& settings) {
    // The six lines always come in this order, each value truncated by integerText.
    return {"lock level " + integerText(settings.farThreshold) + " dBm",
            "watch level " + integerText(settings.nearThreshold) + " dBm",
            "arm delay " + integerText(settings.armDelay) + " s",
            "lock delay " + integerText(settings.farDelay) + " s",
            "reconnect wait " + integerText(settings.reconnectWait) + " s",
            "unlock grace " + integerText(settings.unlockGrace) + " s"};
}

std::vector<ReportBlock> macHalfBlocks(const MacHalfState& state) {
    // All six blocks read the same snapshot, so together they describe one moment.
    return {deviceBlock(state),   linkBlock(state),    pauseBlock(state.pause),
            settingsBlock(state), learnedBlock(state), countsBlock(state.usage)};
}

ProblemReportHalf::ProblemReportHalf(Sources sources) : sources_(std::move(sources)) {}

VelmorandCore::MacReportInput ProblemReportHalf::input() const {
    const auto& clock = sources_.clock;
    const auto& learning = sources_.learning;
    const auto& preferences = sources_.preferences;
    auto& scanner = sources_.scanner;

    VelmorandCore::MacReportInput input;
    // Wall time and uptime are read once here. Every recent* query below, and the heads-up marks'
    // times, use this same uptime, so the lists line up with one moment.
    input.wallNow = clock.wall();
    input.uptimeNow = clock.uptime();

    // Each controller is read once into this snapshot, and the blocks are then built only from it.
    const MacHalfState state{
        .app = sources_.app,
        .wallNow = input.wallNow,
        .phoneHello = scanner.phoneHello().value(),
        .isPaired = scanner.isPaired().value(),
        .link = scanner.link().value(),
        .liveness = scanner.linkState().value(),
        .writeChannelProblem = scanner.heartbeat().channelProblem(),
        .cantReach = scanner.cantReach().value(),
        .phase = scanner.monitor().status().value().phase,
        .pause = sources_.lock.pause().value(),
        .stored = preferences.engine().value(),
        .inForce = learning.effectiveSettings(),
        .lockNoticeEnabled = preferences.lockNoticeEnabled().value(),
        .allowExternalPause = preferences.allowExternalPause().value(),
        .startAtLogin = preferences.startAtLogin().value(),
        .debugLogEnabled = preferences.debugLogEnabled().value(),
        .learning = learning.learning().value(),
        .presence = learning.presence().value(),
        .fastDrop = learning.fastDropState().value(),
        .idleLock = learning.idleLockState().value(),
        .notWatching = learning.notWatching().value(),
        .usage = sources_.usage.summary().value(),
    };
    input.blocks = macHalfBlocks(state);

    // A torn write or a stray byte spoils one line, never the whole log.
    const auto log = sources_.files.read(DiagnosticsLog::fileName);
    // When the file cannot be read, the input's log is left at its default.
    if (log) input.diagnosticsLog = VelmorandCore::withReplacementCharacters(log.value());

    // The ledger is asked for reportedLocks, 30, of its locks.
    input.locks = learning.ledgerLocks(reportedLocks);
    input.signal = learning.recentTrace(input.uptimeNow);
    // Screen events are appended after the trace, not merged into it by time.
    for (auto& record : learning.recentScreenEvents(input.uptimeNow)) input.signal.push_back(std::move(record));
    for (const auto& mark : learning.recentLevels(input.uptimeNow))
        input.levels.push_back({mark.time, mark.lock, mark.watch, mark.warn, mark.adaptive});
    for (const auto& mark : learning.recentHeadsUpMarks(input.uptimeNow))
        input.extraEvents.push_back(
            {input.wallNow + (mark.time - input.uptimeNow), "heads-up mark: " + std::string(markName(mark.kind))});
    return input;
}

VelmorandCore::ReportSection ProblemReportHalf::section() const {
    // Both input and redactor are read afresh, so the section reflects the moment of this call.
    return VelmorandCore::ReportSections::mac(input(), redactor());
}

VelmorandCore::ReportRedactor ProblemReportHalf::redactor() const {
    const auto& user = sources_.user;
    // A name that is not known goes into the list as an empty string.
    const std::vector<std::string> names{
        sources_.network.computerName().value_or(""),
        sources_.network.localHostName().value_or(""),
        user.fullName,
        user.account,
        user.homeFolder,
        sources_.scanner.phoneName().value().value_or(""),
    };
    return VelmorandCore::ReportRedactor(names);
}

}  // namespace Velmorand
