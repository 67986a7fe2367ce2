#include "VelmorandCore/reports/ReportSections.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <variant>

#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore::ReportSections {
namespace {

constexpr std::size_t logLinesRead = 4'000;
constexpr Seconds launchNearness{5};
constexpr std::string_view logPrefix = "log: ";
constexpr std::string_view trailPrefix = "notification trail: ";
constexpr std::string_view launchPrefix = "app: ";
// Our label for live engine records, to tell them from the traces filed with locks.
constexpr std::string_view liveSignalLabel = "live signal ";
// Our label for the lock delay among a recorded lock's settings.
constexpr std::string_view lockDelayLabel = "lock";

std::string secondsText(Seconds span) { return levelText(span.count()) + "s"; }

// A recorded span: "unknown" when missing; a negative one stands for what never happened.
std::string spanText(const std::optional<Seconds>& span, std::string_view whenNegative) {
    if (!span) return "unknown";
    if (*span < Seconds(0)) return std::string(whenNegative);
    return secondsText(*span);
}

std::string_view verdictName(LockVerdict verdict) {
    switch (verdict) {
        case LockVerdict::mistake: return "mistake";
        case LockVerdict::good: return "good";
    }
    return "none";
}

// The kind, then each value the record carries: "rssi -67 smoothed -66.4 phase armed idle 12s".
std::string recordText(const DebugLogRecord& record) {
    std::string text;
    if (record.kind != DebugLogRecord::Kind::rssi) text = toText(record.kind);
    if (record.rssi) {
        if (!text.empty()) text += ' ';
        text += "rssi " + levelText(*record.rssi);
    }
    if (record.smoothed) text += " smoothed " + levelText(*record.smoothed);
    if (record.phase) text += " phase " + std::string(toText(*record.phase));
    if (record.idle) text += " idle " + secondsText(*record.idle);
    return text;
}

// Engine times count system uptime; the report shows the wall clock.
Date wallClock(const MacReportInput& input, Uptime time) { return input.wallNow + (time - input.uptimeNow); }

// Uptimes order as report times do, NaN-safe.
bool isEarlierSample(const MacReportInput::LevelSample& a, const MacReportInput::LevelSample& b) {
    return isOlder(Date{uptimeSeconds(a.uptime)}, Date{uptimeSeconds(b.uptime)});
}

bool levelsDiffer(const MacReportInput::LevelSample& a, const MacReportInput::LevelSample& b) {
    return a.lock != b.lock || a.watch != b.watch || a.warn != b.warn || a.adaptive != b.adaptive;
}

std::string levelsLine(const MacReportInput::LevelSample& sample) {
    std::string text = "levels lock " + levelText(sample.lock) + " watch " + levelText(sample.watch) + " warn " +
                       levelText(sample.warn);
    if (sample.adaptive) text += " adaptive " + levelText(*sample.adaptive);
    return text;
}

void removeAll(std::string& text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A notification that only repeats a launch event of the same moment.
bool echoesLaunch(const NotificationTrail::Entry& entry, const std::vector<std::string>& launchNames,
                  const std::vector<ReportEvent>& launches) {
    if (std::find(launchNames.begin(), launchNames.end(), entry.text) == launchNames.end()) return false;
    return std::any_of(launches.begin(), launches.end(), [&](const ReportEvent& launch) {
        return std::fabs((launch.at - entry.at).count()) <= launchNearness.count() && endsWith(launch.text, entry.text);
    });
}

ReportSection finished(ReportSide side, std::vector<ReportBlock> blocks, std::vector<ReportEvent> events,
                       std::vector<std::string> notes, const ReportRedactor& redactor) {
    std::stable_sort(events.begin(), events.end(), isOlderEvent);
    return redactor.redact({side, std::move(blocks), std::move(events), std::move(notes)});
}

}  // namespace

std::string levelText(double value) {
    if (std::trunc(value) == value) {
        const std::string whole = formatFixed(value, 0);
        return whole == "-0" ? "0" : whole;
    }
    return formatFixed(value, 1);
}

std::vector<ReportEvent> logEvents(std::string_view diagnosticsLog) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= diagnosticsLog.size();) {
        const std::size_t end = std::min(diagnosticsLog.find('\n', start), diagnosticsLog.size());
        if (end > start) lines.push_back(diagnosticsLog.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() > logLinesRead) lines.erase(lines.begin(), lines.end() - logLinesRead);

    std::vector<ReportEvent> events;
    std::optional<Date> lastTime;
    for (const std::string_view line : lines) {
        // Head and rest around the first blank after any leading blanks; an empty rest makes
        // the line one part, so "<date> " alone is no new time.
        const std::size_t headStart = std::min(line.find_first_not_of(' '), line.size());
        const std::size_t headEnd = std::min(line.find(' ', headStart), line.size());
        const std::string_view rest = headEnd < line.size() ? line.substr(headEnd + 1) : std::string_view();
        if (!rest.empty()) {
            if (const auto date = parseIso8601(line.substr(headStart, headEnd - headStart))) {
                lastTime = date;
                events.push_back({*date, std::string(logPrefix) + std::string(rest)});
                continue;
            }
        }
        if (lastTime) events.push_back({*lastTime, std::string(logPrefix) + std::string(line)});
    }
    return events;
}

std::vector<ReportEvent> traceLines(const LockContext& lock) {
    const auto parsed = DebugLogRecord::parse(lock.trace);
    const auto* records = std::get_if<std::vector<DebugLogRecord>>(&parsed);
    if (!records || records->empty()) return {};
    const Uptime last = records->back().time;
    const std::string prefix = "lock " + std::to_string(lock.id()) + " trace ";
    std::vector<ReportEvent> events;
    for (const auto& record : *records) events.push_back({lock.at + (record.time - last), prefix + recordText(record)});
    return events;
}

std::string lockLines(const LockContext& lock) {
    std::string line = "automatic lock " + std::to_string(lock.id()) + ": reason " + std::string(lock.reason.text());
    if (lock.smoothed) line += ", smoothed " + levelText(*lock.smoothed);
    if (lock.raw) line += ", raw " + levelText(*lock.raw);
    line += ", verdict " + std::string(lock.verdict ? verdictName(*lock.verdict) : "none");
    line += ", heads-up lead " + spanText(lock.headsUpLead, "none");
    if (lock.headsUpIssue) line += ", heads-up issue " + std::string(toText(*lock.headsUpIssue));
    line += ", lock card delay " + spanText(lock.lockCardDelay, "never arrived");
    const Settings& s = lock.settings;
    line += ", settings near " + levelText(s.nearThreshold) + " far " + levelText(s.farThreshold) + " arm " +
            secondsText(Seconds(s.armDelay)) + " " + std::string(lockDelayLabel) + " " +
            secondsText(Seconds(s.farDelay)) + " reconnect " + secondsText(Seconds(s.reconnectWait)) + " grace " +
            secondsText(Seconds(s.unlockGrace));
    return line;
}

ReportSection mac(const MacReportInput& input, const ReportRedactor& redactor) {
    std::vector<ReportEvent> events = logEvents(input.diagnosticsLog);
    std::vector<std::string> notes;
    if (events.empty()) notes.emplace_back("The Mac's silent log was empty or missing.");

    std::vector<const LockContext*> locks;
    for (const auto& lock : input.locks) locks.push_back(&lock);
    std::stable_sort(locks.begin(), locks.end(), [](const auto* a, const auto* b) { return isOlder(a->at, b->at); });
    for (const LockContext* lock : locks) {
        events.push_back({lock->at, lockLines(*lock)});
        const auto trace = traceLines(*lock);
        events.insert(events.end(), trace.begin(), trace.end());
    }

    for (const auto& record : input.signal) {
        events.push_back({wallClock(input, record.time), std::string(liveSignalLabel) + recordText(record)});
    }

    auto levels = input.levels;
    std::stable_sort(levels.begin(), levels.end(), isEarlierSample);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i == 0 || levelsDiffer(levels[i], levels[i - 1])) {
            events.push_back({wallClock(input, levels[i].uptime), levelsLine(levels[i])});
        }
    }

    events.insert(events.end(), input.extraEvents.begin(), input.extraEvents.end());
    return finished(ReportSide::mac, input.blocks, std::move(events), std::move(notes), redactor);
}

ReportSection phone(const PhoneReportInput& input, const ReportRedactor& redactor) {
    std::vector<std::string> launchNames;
    for (const auto& launch : input.launches) {
        std::string name = launch.text;
        removeAll(name, launchPrefix);
        launchNames.push_back(std::move(name));
    }

    std::vector<ReportEvent> events;
    for (const auto& entry : input.trail) {
        if (!echoesLaunch(entry, launchNames, input.launches)) {
            events.push_back({entry.at, std::string(trailPrefix) + entry.text});
        }
    }
    events.insert(events.end(), input.launches.begin(), input.launches.end());

    std::vector<std::string> notes;
    if (input.trail.empty()) notes.emplace_back("The iPhone's notification trail was empty.");
    return finished(ReportSide::iPhone, input.blocks, std::move(events), std::move(notes), redactor);
}

}  // namespace VelmorandCore::ReportSections
