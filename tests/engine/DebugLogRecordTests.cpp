#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using Kind = DebugLogRecord::Kind;

namespace {

const std::vector<DebugLogRecord>* recordsOf(const DebugLogRecord::ParseResult& result) {
    return std::get_if<std::vector<DebugLogRecord>>(&result);
}

// A record at `time` seconds of uptime, idle times in seconds.
DebugLogRecord record(double time, Kind kind, std::optional<double> rssi = std::nullopt,
                      std::optional<double> smoothed = std::nullopt, std::optional<Phase> phase = std::nullopt,
                      std::optional<double> idle = std::nullopt) {
    return {uptimeAt(time), kind, rssi, smoothed, phase, idle ? std::optional(Seconds(*idle)) : std::nullopt};
}

const DebugLogRecord::ParseError* errorOf(const DebugLogRecord::ParseResult& result) {
    return std::get_if<DebugLogRecord::ParseError>(&result);
}

// Either a list of records or an error, never both; gives how many lines the parser got through.
std::size_t parsedCount(const DebugLogRecord::ParseResult& result) {
    if (const auto* records = recordsOf(result)) return records->size();
    const auto* error = errorOf(result);
    EXPECT_EQ(error->reason, "not a debug log record");
    EXPECT_GE(error->line, 1);
    return 0;
}

}  // namespace

TEST(DebugLogRecordKind, TextValuesMatchExactly) {
    const char* texts[] = {
        "rssi", "tick",  "connection_lost", "connection_restored", "screen_locked", "screen_unlocked", "sleep",
        "wake", "pause", "resume",          "still_here",          "lock"};
    for (std::size_t i = 0; i < DebugLogRecord::allKinds.size(); ++i) {
        const Kind kind = DebugLogRecord::allKinds[i];
        EXPECT_EQ(toText(kind), texts[i]);
        EXPECT_EQ(fromText<Kind>(texts[i]), kind);
    }
    for (const char* text : {"Tick", "connectionLost", "tick ", "", "LOCK"}) {
        EXPECT_EQ(fromText<Kind>(text), std::nullopt) << text;
    }
}

TEST(DebugLogRecord, WritesOneLinePerRecord) {
    struct Case {
        DebugLogRecord record;
        const char* line;
    };
    const Case cases[] = {
        {record(1234.5, Kind::rssi, -67, -66.84, Phase::armed, 3.7), "1234.5,rssi,-67,-66.8,armed,4"},
        {record(10, Kind::tick, std::nullopt, std::nullopt, Phase::disarmed, std::nullopt), "10,tick,,,disarmed"},
        {record(10, Kind::tick, std::nullopt, std::nullopt, Phase::disarmed, 0), "10,tick,,,disarmed,0"},
        {record(30, Kind::lock, std::nullopt, -80.25, Phase::disarmed, 12), "30,lock,,-80.2,disarmed,12"},
        {record(2.125, Kind::pause, std::nullopt, std::nullopt, std::nullopt, 0), "2.125,pause,,,,0"},
        {record(-0.0004, Kind::connectionRestored, std::nullopt, -0.04, Phase::grace),
         "0,connection_restored,,0,grace"},
        {record(0.5, Kind::stillHere, std::nullopt, std::nullopt, Phase::paused), "0.5,still_here,,,paused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.record.csvLine(), c.line);
    }
}

TEST(DebugLogRecord, WholeTextIsHeaderAndLinesEachEndedByLineFeed) {
    EXPECT_EQ(DebugLogRecord::csvText({}), "time,event,rssi,smoothed,phase,idle\n");
    const std::vector<DebugLogRecord> records{
        record(0, Kind::rssi, -60, -60, Phase::disarmed, 1),
        record(1.5, Kind::lock, std::nullopt, -61, Phase::disarmed),
    };
    EXPECT_EQ(DebugLogRecord::csvText(records),
              "time,event,rssi,smoothed,phase,idle\n0,rssi,-60,-60,disarmed,1\n1.5,lock,,-61,disarmed\n");
}

TEST(DebugLogRecord, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // stays "C" where the machine lacks it
    const std::string line = record(1234.5, Kind::rssi, -67, -66.84, Phase::armed, 3.7).csvLine();
    const auto parsed = DebugLogRecord::parseLine("12.5,rssi,-70.25,-69.5,armed,3");
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(line, "1234.5,rssi,-67,-66.8,armed,4");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, (record(12.5, Kind::rssi, -70.25, -69.5, Phase::armed, 3)));
}

TEST(DebugLogRecord, IsMadeFromAnEventAndTheStatusAfterIt) {
    Status status;
    status.rawRSSI = -70;
    status.smoothedRSSI = -69.2;
    status.phase = Phase::armed;
    status.inputIdle = Seconds(3);
    // The reading as it arrived, not the status's last accepted reading.
    EXPECT_EQ(DebugLogRecord::fromEvent(Event::rssi(-71.5), status, uptimeAt(12)),
              (record(12, Kind::rssi, -71.5, -69.2, Phase::armed, 3)));
    EXPECT_EQ(DebugLogRecord::fromEvent(Event::screenUnlocked(), status, uptimeAt(13)),
              (record(13, Kind::screenUnlocked, std::nullopt, -69.2, Phase::armed, 3)));
    EXPECT_EQ(DebugLogRecord::lockMarker(status, uptimeAt(14)),
              (record(14, Kind::lock, std::nullopt, -69.2, Phase::armed, 3)));
}

TEST(DebugLogRecord, StandsForTheEventOfItsKind) {
    const std::vector<Event> events{
        Event::rssi(-70),      Event::tick(),           Event::connectionLost(), Event::connectionRestored(),
        Event::screenLocked(), Event::screenUnlocked(), Event::sleep(),          Event::wake(),
        Event::pause(),        Event::resume(),         Event::stillHere()};
    for (const auto& event : events) {
        EXPECT_EQ(DebugLogRecord::fromEvent(event, Status{}, Uptime{}).event(), event);
    }
    EXPECT_EQ((record(0, Kind::lock)).event(), std::nullopt);
    EXPECT_EQ((record(0, Kind::rssi)).event(), std::nullopt);
}

TEST(DebugLogRecord, EqualityIsNumeric) {
    EXPECT_EQ((record(-0.0, Kind::tick)), (record(0.0, Kind::tick)));
    EXPECT_NE((record(kNaN, Kind::tick)), (record(kNaN, Kind::tick)));
    EXPECT_NE((record(1, Kind::tick, std::nullopt, -60)), (record(1, Kind::tick)));
}

TEST(DebugLogRecord, ParsesALineOnlyWhenEveryFieldReads) {
    const auto absent = std::nullopt;
    struct Case {
        const char* line;
        std::optional<DebugLogRecord> record;
    };
    const Case cases[] = {
        {"12.5,tick", record(12.5, Kind::tick)},
        {"12.5,rssi,-70", record(12.5, Kind::rssi, -70)},
        {"1,tick,,,,", record(1, Kind::tick)},
        {" \t12.5 , tick , , , armed \t", record(12.5, Kind::tick, absent, absent, Phase::armed)},
        {"\u00a012.5\u3000,tick", record(12.5, Kind::tick)},  // other space separators
        {"1.23456,lock,,-80.25,disarmed,12.7", record(1.23456, Kind::lock, absent, -80.25, Phase::disarmed, 12.7)},
        {"1e2,pause,,,paused,+3", record(100, Kind::pause, absent, absent, Phase::paused, 3)},
        {"12.5,rssi", absent},
        {"12.5,rssi,,-70", absent},
        {"12.5,Tick", absent},
        {"abc,tick", absent},
        {",tick", absent},
        {"12.5,tick,x", absent},
        {"12.5,tick,,x", absent},
        {"12.5,tick,,,Armed", absent},
        {"12.5,tick,,,armed,soon", absent},
        {"12.5,tick,,,,,", absent},  // seven fields
        {"1,tick,,,,,,,,,", absent},
        {"12.5", absent},
        {"", absent},
        {"12,5,tick", absent},
        {"0x10,tick", record(16, Kind::tick)},  // strtod reads the hexadecimal form
        {"12.5;tick", absent},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DebugLogRecord::parseLine(c.line), c.record) << c.line;
    }
    const auto words = DebugLogRecord::parseLine("inf,rssi,-inf,nan,armed");
    ASSERT_TRUE(words);
    EXPECT_TRUE(std::isinf(uptimeSeconds(words->time)));
    EXPECT_TRUE(std::isnan(*words->smoothed));
    // A NaN whose bits are the ones the compact record keeps for "absent" is still a reading.
    const auto payload = DebugLogRecord::parseLine("1,rssi,nan(0xa5e),nan(0xa5e),,nan(0xa5e)");
    ASSERT_TRUE(payload);
    EXPECT_TRUE(payload->rssi && std::isnan(*payload->rssi));
    EXPECT_TRUE(payload->smoothed && std::isnan(*payload->smoothed));
    EXPECT_TRUE(payload->idle && std::isnan(payload->idle->count()));
    EXPECT_EQ(payload->csvLine(), "1,rssi,nan,nan,,nan");
}

TEST(DebugLogRecord, ParsesATextSkippingEmptyLinesNotesAndHeaders) {
    const auto result = DebugLogRecord::parse(
        "time,event,rssi,smoothed,phase,idle\n\n# 2026-03-01 debug log switched on\n1,tick\n"
        "  time,whatever\n   \n2,rssi,-70,-69.5,armed");
    ASSERT_TRUE(recordsOf(result));
    EXPECT_EQ(*recordsOf(result),
              (std::vector<DebugLogRecord>{record(1, Kind::tick), record(2, Kind::rssi, -70, -69.5, Phase::armed)}));

    const DebugLogRecord::ParseResult none = std::vector<DebugLogRecord>{};
    EXPECT_EQ(DebugLogRecord::parse(""), none);
    EXPECT_EQ(DebugLogRecord::parse("time,event,rssi,smoothed,phase,idle\n"), none);
}

TEST(DebugLogRecord, ReportsTheFirstBadLineWithItsNumber) {
    for (const char* text : {"time,event,rssi,smoothed,phase,idle\n1,tick\n1,Tick\n2,tick\nbad\n",
                             "time,event,rssi,smoothed,phase,idle\r\n1,tick\r\n  1,Tick \r\n2,tick\r\nbad\r\n"}) {
        const auto result = DebugLogRecord::parse(text);
        ASSERT_TRUE(errorOf(result));
        EXPECT_EQ(*errorOf(result), (DebugLogRecord::ParseError{3, "1,Tick", "not a debug log record"}));
        EXPECT_EQ(errorOf(result)->description(), "line 3: not a debug log record: 1,Tick");
    }
}

TEST(DebugLogRecord, SplitsLinesAtEveryLineBreak) {
    // The bad line is the third one after each kind of break; CR LF counts once.
    const struct {
        const char* name;
        std::string separator;
        std::int64_t badLine;
    } cases[] = {
        {"LF", "\n", 3},      {"VT", "\v", 3},      {"FF", "\f", 3},      {"CR", "\r", 3},     {"CR LF", "\r\n", 3},
        {"LF CR", "\n\r", 5}, {"CR CR", "\r\r", 5}, {"NEL", "\u0085", 3}, {"LS", "\u2028", 3}, {"PS", "\u2029", 3},
    };
    for (const auto& c : cases) {
        const std::string text = "1,tick" + c.separator + "2,tick" + c.separator + "x";
        const auto result = DebugLogRecord::parse(text);
        ASSERT_TRUE(errorOf(result)) << c.name;
        EXPECT_EQ(errorOf(result)->line, c.badLine) << c.name;
        EXPECT_EQ(errorOf(result)->text, "x") << c.name;
    }
    // The bytes of a break inside damaged UTF-8 still break; a cut-off break does not.
    const auto damaged = DebugLogRecord::parse("1,tick\xE2\xE2\x80\xA8x");
    ASSERT_TRUE(errorOf(damaged));
    EXPECT_EQ(errorOf(damaged)->line, 1);
    EXPECT_EQ(errorOf(damaged)->text, "1,tick\xE2");
    const auto cutOff = DebugLogRecord::parse("1,tick\n2,tick\xE2\x80");
    ASSERT_TRUE(errorOf(cutOff));
    EXPECT_EQ(errorOf(cutOff)->line, 2);
}

TEST(DebugLogRecord, ReadsBackWhatItWrites) {
    std::vector<DebugLogRecord> records;
    for (std::size_t i = 0; i < DebugLogRecord::allKinds.size(); ++i) {
        const Kind kind = DebugLogRecord::allKinds[i];
        const double t = 1000 + static_cast<double>(i) * 0.125;
        records.push_back(record(t, kind, kind == Kind::rssi ? std::optional(-71.5) : std::nullopt,
                                 i % 3 ? std::optional(-60.0 - static_cast<double>(i) * 0.5) : std::nullopt,
                                 i % 4 ? std::optional(static_cast<Phase>(i % 4)) : std::nullopt,
                                 i % 2 ? std::optional(static_cast<double>(i)) : std::nullopt));
    }
    const auto result = DebugLogRecord::parse(DebugLogRecord::csvText(records));
    ASSERT_TRUE(recordsOf(result));
    EXPECT_EQ(*recordsOf(result), records);
}

TEST(DebugLogRecord, AnyTextGivesRecordsOrAnError) {
    std::mt19937 random(20260301);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string garbage(static_cast<std::size_t>(byte(random)) * 8, '\0');
        for (auto& c : garbage) c = static_cast<char>(byte(random));
        parsedCount(DebugLogRecord::parse(garbage));
    }
    // Lines that look almost right, with damaged UTF-8 in every field.
    const char* damaged[] = {"\xff,tick", "1,tick\xC2", "1,\xC0\x80tick", "1,rssi,-7\xED\xA0\x80", "\xE2\x80,tick"};
    for (const char* line : damaged) {
        EXPECT_EQ(DebugLogRecord::parseLine(line), std::nullopt);
        const auto result = DebugLogRecord::parse(line);
        const auto* error = errorOf(result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text, line);
    }
}

// A log of the rotation size is bench/debug_log_parse_bench's job, which checks every record comes back.
TEST(DebugLogRecord, HandlesHugeLines) {
    const std::string million(1'000'000, '7');
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"digits", million},
        {"long number", "1." + million + ",tick"},
        {"commas", std::string(1'000'000, ',')},
        {"invalid bytes", std::string(1'000'000, '\xff')},
        {"lead bytes", std::string(1'000'000, '\xE2')},
        {"long field", "1,tick,,,," + million},
    };
    for (const auto& c : cases) {
        const auto result = DebugLogRecord::parse("1,tick\n" + c.line + "\n2,tick");
        if (const auto* error = errorOf(result)) {
            EXPECT_EQ(error->line, 2) << c.name;
        }
    }
    // A line of blanks only is empty once trimmed.
    EXPECT_EQ(parsedCount(DebugLogRecord::parse("1,tick\n" + std::string(1'000'000, ' ') + "\n2,tick")), 2u);
    EXPECT_EQ(parsedCount(DebugLogRecord::parse(std::string(1'000'000, '\n'))), 0u);
}
