#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/CompactOptional.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// One row of the engine's event journal: an event with the engine's signal, phase and input
// idle time right after it, or a lock marker. Its CSV form is the one form of the debug log,
// of the trace filed with each lock and of the trace in a missed-lock report.
struct DebugLogRecord {
    // The event kinds and the lock marker, which stands for no event.
    using Kind = Event::Kind;
    static constexpr std::array<Kind, 12> allKinds{
        Kind::rssi,         Kind::tick,           Kind::connectionLost, Kind::connectionRestored,
        Kind::screenLocked, Kind::screenUnlocked, Kind::sleep,          Kind::wake,
        Kind::pause,        Kind::resume,         Kind::stillHere,      Kind::lock,
    };

    // The first line of a text that is not a record.
    struct ParseError {
        std::int64_t line = 0;  // counted from 1 over every line, empty ones included
        std::string text;       // the line, trimmed
        std::string reason;

        std::string description() const;
        bool operator==(const ParseError&) const = default;
    };
    // The records of a whole text, or the first bad line and no records.
    using ParseResult = std::variant<std::vector<DebugLogRecord>, ParseError>;

    static constexpr std::string_view header = "time,event,rssi,smoothed,phase,idle";
    static constexpr std::string_view notARecord = "not a debug log record";

    // The six fields in their order. Stored as 40 bytes rather than 72: a parsed log holds
    // hundreds of thousands of records, and first use of fresh memory is most of a parse.
    constexpr DebugLogRecord() = default;
    constexpr DebugLogRecord(Uptime time, Kind kind, CompactOptional<double> rssi = std::nullopt,
                             CompactOptional<double> smoothed = std::nullopt, std::optional<Phase> phase = std::nullopt,
                             CompactOptional<Seconds> idle = std::nullopt)
        : time(time), rssi(rssi), smoothed(smoothed), idle(idle), kind(kind), phase(phase) {}

    Uptime time;                   // engine time live; counted from the first record in stored traces
    CompactOptional<double> rssi;  // the reading of an rssi event as it arrived
    CompactOptional<double> smoothed;
    CompactOptional<Seconds> idle;
    Kind kind = Kind::tick;
    std::optional<Phase> phase;

    // The record of one event, from the status after the engine handled it.
    static DebugLogRecord fromEvent(const Event& event, const Status& status, Uptime time);
    // The lock marker, from the status after the lock.
    static DebugLogRecord lockMarker(const Status& status, Uptime time);

    // The event the record stands for: none for a lock marker or a reading without a value.
    std::optional<Event> event() const;

    std::string csvLine() const;  // without a line feed
    // The header and one line per record, each followed by a line feed.
    static std::string csvText(std::span<const DebugLogRecord> records);

    // Skips empty lines, notes ("#...") and headers ("time,..."); any other line must be a record.
    static ParseResult parse(std::string_view text);
    static std::optional<DebugLogRecord> parseLine(std::string_view line);

    // NaN equals nothing; -0 equals 0.
    bool operator==(const DebugLogRecord&) const = default;
};
static_assert(sizeof(DebugLogRecord) == 40);

}  // namespace VelmorandCore
