#include "VelmorandCore/engine/DebugLogRecord.hpp"

#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace VelmorandCore {
namespace {

using Kind = DebugLogRecord::Kind;

void appendOptionalNumber(std::string& line, int decimals, CompactOptional<double> value) {
    if (value) line += formatNumber(decimals, *value);
}

// Empty lines, notes and headers are skipped; every other line must be a record.
bool isRecordLine(std::string_view trimmed) {
    return !trimmed.empty() && !trimmed.starts_with('#') && !trimmed.starts_with("time,");
}

}  // namespace

std::string DebugLogRecord::ParseError::description() const {
    return "line " + std::to_string(line) + ": " + reason + ": " + text;
}

DebugLogRecord DebugLogRecord::fromEvent(const Event& event, const Status& status, Uptime time) {
    DebugLogRecord record = lockMarker(status, time);
    record.kind = event.kind;
    if (event.kind == Event::Kind::rssi) record.rssi = event.value;
    return record;
}

DebugLogRecord DebugLogRecord::lockMarker(const Status& status, Uptime time) {
    return {time, Kind::lock, std::nullopt, status.smoothedRSSI, status.phase, status.inputIdle};
}

std::optional<Event> DebugLogRecord::event() const {
    if (kind == Kind::lock) return std::nullopt;
    if (kind == Kind::rssi) return rssi ? std::optional(Event::rssi(*rssi)) : std::nullopt;
    return Event{kind};
}

std::string DebugLogRecord::csvLine() const {
    std::string line = formatNumber(3, uptimeSeconds(time));
    line += ',';
    line += toText(kind);
    line += ',';
    appendOptionalNumber(line, 1, rssi);
    line += ',';
    appendOptionalNumber(line, 1, smoothed);
    line += ',';
    if (phase) line += toText(*phase);
    if (idle) {
        line += ',';
        line += formatNumber(0, idle->count());
    }
    return line;
}

std::string DebugLogRecord::csvText(std::span<const DebugLogRecord> records) {
    std::string text;
    text.reserve(header.size() + 1 + records.size() * 40);
    text += header;
    text += '\n';
    for (const auto& record : records) {
        text += record.csvLine();
        text += '\n';
    }
    return text;
}

std::optional<DebugLogRecord> DebugLogRecord::parseLine(std::string_view line) {
    constexpr std::size_t maxFields = 6;
    std::array<std::string_view, maxFields> fields;
    std::size_t count = 0;
    for (std::size_t start = 0, end = 0; end <= line.size(); ++end) {
        if (end < line.size() && line[end] != ',') continue;
        if (count == maxFields) return std::nullopt;  // a seventh field
        fields[count++] = trimBlanks(line.substr(start, end - start));
        start = end + 1;
    }
    if (count < 2) return std::nullopt;

    // A missing or empty field is absent; anything else must read.
    bool readable = true;
    const auto optionalNumber = [&](std::size_t index) -> std::optional<double> {
        if (index >= count || fields[index].empty()) return std::nullopt;
        const auto value = parseDouble(fields[index]);
        if (!value) readable = false;
        return value;
    };

    DebugLogRecord record;
    const auto time = parseDouble(fields[0]);
    const auto kind = fromText<Kind>(fields[1]);
    if (!time || !kind) return std::nullopt;
    record.time = uptimeAt(*time);
    record.kind = *kind;
    record.rssi = optionalNumber(2);
    record.smoothed = optionalNumber(3);
    if (count > 4 && !fields[4].empty()) {
        record.phase = fromText<Phase>(fields[4]);
        if (!record.phase) return std::nullopt;
    }
    if (const auto idle = optionalNumber(5)) record.idle = Seconds(*idle);
    if (!readable || (record.kind == Kind::rssi && !record.rssi)) return std::nullopt;
    return record;
}

DebugLogRecord::ParseResult DebugLogRecord::parse(std::string_view text) {
    // Sized once, from a first pass that counts the lines that must be records: growing by
    // doubling would touch up to three times the memory the records need.
    std::size_t expected = 0;
    forEachLine(text, [&](std::string_view piece) {
        expected += isRecordLine(trimBlanks(piece));
        return true;
    });
    std::vector<DebugLogRecord> records;
    records.reserve(expected);
    std::optional<ParseError> error;
    std::int64_t number = 0;
    forEachLine(text, [&](std::string_view piece) {
        ++number;
        const auto line = trimBlanks(piece);
        if (!isRecordLine(line)) return true;
        auto record = parseLine(line);
        if (!record) {
            error = ParseError{number, std::string(line), std::string(notARecord)};
            return false;
        }
        records.push_back(*record);
        return true;
    });
    if (error) return *std::move(error);
    return records;
}

}  // namespace VelmorandCore
