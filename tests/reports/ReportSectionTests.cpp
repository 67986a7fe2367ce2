/*
 * Checks how a report section is written, read back and shrunk to fit a byte budget. Sections are
 * written as JSON and compressed with raw DEFLATE; compressed(budget) sorts events, then drops the
 * oldest events, then lines from the longest block, and adds notes about what went, until the
 * result fits or nothing more can go. Most tests build the expected shrunk section first and use
 * its exact compressed size as the budget, so the fitting must stop at that section. The helpers
 * make random text that barely compresses and read payloads back, turning absence into a marked
 * section so a mismatch shows in the failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "VelmorandCore/reports/Deflate.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "common/TestSupport.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A limit this large means compress never refuses for size.
constexpr std::size_t unlimited = SIZE_MAX;
const Date base = Date::fromUnix(1'700'000'000);

// Raw DEFLATE of the text with no limit; the result is assumed present.
Bytes deflated(std::string_view text) { return *Deflate::compress(utf8(text), unlimited); }

// Yields "<nothing>" when inflate refuses, so a mismatch prints readably.
std::string inflatedText(const Bytes& payload) {
    const auto bytes = ReportSection::inflate(payload, ReportSection::maxInflatedSize);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<nothing>");
}

// Letters that barely compress, so each line or event costs about its length.
std::string noise(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(letter(random));
    return text;
}

// Seeded with 7 on every call, so the same count and length always give the same events, a quarter
// second apart and oldest first.
std::vector<ReportEvent> noisyEvents(std::size_t count, std::size_t length) {
    std::mt19937 random(7);
    std::vector<ReportEvent> events;
    for (std::size_t i = 0; i < count; ++i) events.push_back({base + Seconds(i * 0.25), noise(random, length)});
    return events;
}

// Draws from the caller's generator, so two calls give different 200-letter lines.
std::vector<std::string> noisyLines(std::size_t count, std::mt19937& random) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back(noise(random, 200));
    return lines;
}

// The size with no budget; the section must be writable.
std::size_t sizeOf(const ReportSection& section) { return section.compressedData()->size(); }

// The last count events; count must not exceed the size.
std::vector<ReportEvent> newest(const std::vector<ReportEvent>& events, std::size_t count) {
    return {events.end() - static_cast<std::ptrdiff_t>(count), events.end()};
}

// A missing or unreadable payload becomes a section whose only note says so, and it then compares
// unequal.
ReportSection decoded(const std::optional<Bytes>& payload) {
    if (!payload) return {ReportSide::mac, {}, {}, {"<no payload>"}};
    return ReportSection::fromPayload(*payload).value_or(ReportSection{ReportSide::mac, {}, {}, {"<unreadable>"}});
}

// These texts must match the notes the fitting writes, word for word.
std::string eventsNote(std::size_t count, std::string_view side) {
    return std::to_string(count) + " of the oldest " + std::string(side) +
           " log lines were left out to keep this report small.";
}

std::string linesNote(std::size_t count, std::string_view side) {
    return std::to_string(count) + " " + std::string(side) + " detail lines were left out to keep this report small.";
}

}  // namespace

TEST(ReportSide, NamesAndRawValues) {
    EXPECT_EQ(name(ReportSide::mac), "Mac");
    EXPECT_EQ(name(ReportSide::iPhone), "iPhone");
    EXPECT_EQ(bracketed(ReportSide::mac), "[Mac]");
    EXPECT_EQ(bracketed(ReportSide::iPhone), "[iPhone]");
    // Only exact spelling is read back; other letter case gives nothing.
    EXPECT_EQ(fromText<ReportSide>("iPhone"), ReportSide::iPhone);
    EXPECT_FALSE(fromText<ReportSide>("mac"));
    EXPECT_FALSE(fromText<ReportSide>("IPHONE"));
}

// A time on a whole second is written without a fraction, and quotes inside text are escaped.
TEST(ReportSection, WireFormHasFixedKeyOrderAndUnixTimes) {
    const ReportSection section{ReportSide::iPhone,
                                {{"Link", {"up", "rssi -60"}}, {"Empty", {}}},
                                {{base + Seconds(0.25), "b"}, {base, "a \"q\""}},
                                {"n1"}};
    const auto payload = section.compressedData();
    ASSERT_TRUE(payload);
    // compressedData keeps the given order; only the fitting sorts.
    EXPECT_EQ(inflatedText(*payload),
              R"({"side":"iPhone","blocks":[{"title":"Link","lines":["up","rssi -60"]},{"title":"Empty","lines":[]}],)"
              R"("events":[{"at":1700000000.25,"text":"b"},{"at":1700000000,"text":"a \"q\""}],"notes":["n1"]})");
    // Reading the payload gives back an equal section.
    EXPECT_EQ(ReportSection::fromPayload(*payload), section);
}

// Each damaged sequence becomes one U+FFFD, leaving the rest of the text as it was.
TEST(ReportSection, InvalidUtf8CostsOnlyTheBadBytes) {
    const ReportSection section{ReportSide::mac,
                                {{"t\xC3", {"ok"}}},
                                {{base,
                                  "a\xFF"
                                  "b"}},
                                {"é"}};
    const auto back = ReportSection::fromPayload(*section.compressedData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->blocks[0].title, "t\uFFFD");
    EXPECT_EQ(back->events[0].text, "a\uFFFDb");
    EXPECT_EQ(back->notes, std::vector<std::string>{"é"});
}

// compressedData refuses a section whose times are not finite, while fitting can still drop those
// events.
TEST(ReportSection, NonFiniteTimeCannotBeWrittenAndIsDroppedFirst) {
    const ReportSection section{
        ReportSide::mac,
        {},
        {{base + Seconds(5), "late"}, {Date{kNaN}, "nan"}, {Date{kInf}, "inf"}, {base, "early"}},
        {}};
    EXPECT_FALSE(section.compressedData());
    // Both non-finite events sort as the oldest; 4 events lose one per pass.
    const auto fitted = decoded(section.compressed(16'384));
    // Four events lose one per pass, so two passes remove the NaN and infinite ones and keep the
    // two finite ones.
    EXPECT_EQ(fitted.events, (std::vector<ReportEvent>{{base, "early"}, {base + Seconds(5), "late"}}));
    EXPECT_EQ(fitted.notes, std::vector<std::string>{eventsNote(2, "Mac")});
}

// With room to spare, events come back sorted by time and equal times keep their order (a1 before
// a2); blocks and notes are untouched and no note is added.
TEST(ReportSection, FittingSectionIsSortedStablyAndUnchanged) {
    const ReportSection section{ReportSide::mac,
                                {{"B", {"x"}}},
                                {{base + Seconds(2), "c"}, {base, "a1"}, {base + Seconds(1), "b"}, {base, "a2"}},
                                {"own"}};
    const auto fitted = decoded(section.compressed(16'384));
    EXPECT_EQ(fitted.events, (std::vector<ReportEvent>{
                                 {base, "a1"}, {base, "a2"}, {base + Seconds(1), "b"}, {base + Seconds(2), "c"}}));
    EXPECT_EQ(fitted.blocks, section.blocks);
    EXPECT_EQ(fitted.notes, section.notes);
}

TEST(ReportSection, OldestEventsGoATenthAtATime) {
    // 25 events lose 2, 2 and 2 (25, 23, 21 before each pass); one at a time would stop at 20.
    auto events = noisyEvents(25, 500);
    // The budget fits 20 events with a note, and the check below shows 21 without a note do not
    // fit.
    const std::size_t budget = sizeOf({ReportSide::mac, {}, newest(events, 20), {eventsNote(5, "Mac")}});
    ASSERT_GT(sizeOf({ReportSide::mac, {}, newest(events, 21), {}}), budget);
    // Reversed, so the fitting has to sort before it decides which events are oldest.
    std::reverse(events.begin(), events.end());
    const auto fitted = decoded(ReportSection{ReportSide::mac, {}, events, {}}.compressed(std::int64_t(budget)));
    // Restored to oldest first so newest can pick the expected events.
    std::reverse(events.begin(), events.end());
    EXPECT_EQ(fitted.events, newest(events, 19));
    EXPECT_EQ(fitted.notes,
              std::vector<std::string>{"6 of the oldest Mac log lines were left out to keep this report small."});
}

TEST(ReportSection, FewerThanTwentyEventsGoOneAtATime) {
    const auto events = noisyEvents(15, 500);
    const std::size_t budget = sizeOf({ReportSide::iPhone, {}, newest(events, 13), {eventsNote(2, "iPhone")}});
    // 15 events become 14 and then 13, one per pass, and the note counts 2.
    const auto fitted = decoded(ReportSection{ReportSide::iPhone, {}, events, {}}.compressed(std::int64_t(budget)));
    EXPECT_EQ(fitted.events, newest(events, 13));
    EXPECT_EQ(fitted.notes, std::vector<std::string>{eventsNote(2, "iPhone")});
}

TEST(ReportSection, LinesGoFromTheLongestBlockFirstOfEquals) {
    std::mt19937 random(3);
    const ReportBlock first{"first", noisyLines(30, random)};
    const ReportBlock second{"second", noisyLines(30, random)};
    auto cut = [](ReportBlock block, std::size_t keep) {
        block.lines.resize(keep);
        return block;
    };
    const ReportSection section{ReportSide::mac, {first, second}, {}, {}};
    struct Case {
        std::size_t firstKept, secondKept;
    };
    // A budget equal to the first case's size takes 3 lines, a tenth of 30, from the first of two
    // equal blocks; the second case's needs another pass, which takes 3 from the now longer second
    // block.
    for (const Case c : {Case{27, 30}, Case{27, 27}}) {
        const std::size_t dropped = 60 - c.firstKept - c.secondKept;
        const ReportSection expected{
            ReportSide::mac, {cut(first, c.firstKept), cut(second, c.secondKept)}, {}, {linesNote(dropped, "Mac")}};
        EXPECT_EQ(decoded(section.compressed(std::int64_t(sizeOf(expected)))), expected) << dropped;
    }
}

// A block of 9 lines loses one per pass, 9 to 8 to 7, and the note counts 2.
TEST(ReportSection, ShortBlockLosesOneLinePerPass) {
    std::mt19937 random(5);
    const ReportBlock block{"nine", noisyLines(9, random)};
    ReportSection expected{ReportSide::mac, {block}, {}, {linesNote(2, "Mac")}};
    expected.blocks[0].lines.resize(7);
    EXPECT_EQ(decoded(ReportSection{ReportSide::mac, {block}, {}, {}}.compressed(std::int64_t(sizeOf(expected)))),
              expected);
}

// All 3 events go before any line does; notes come out as the own note, then the events note, then
// the lines note.
TEST(ReportSection, NotesFollowTheOwnNotesEventsFirst) {
    std::mt19937 random(9);
    const auto events = noisyEvents(3, 200);
    const ReportBlock block{"b", noisyLines(5, random)};
    ReportSection expected{ReportSide::iPhone, {block}, {}, {"own", eventsNote(3, "iPhone"), linesNote(1, "iPhone")}};
    expected.blocks[0].lines.resize(4);
    const ReportSection section{ReportSide::iPhone, {block}, events, {"own"}};
    EXPECT_EQ(decoded(section.compressed(std::int64_t(sizeOf(expected)))), expected);
}

// The budget fits 13 events with the own note but not the events note, so that note is left off
// rather than another event dropped.
TEST(ReportSection, NotesThatBreakTheBudgetAreLeftOff) {
    const auto events = noisyEvents(15, 500);
    const ReportSection withoutNote{ReportSide::mac, {}, newest(events, 13), {"own"}};
    const auto fitted =
        decoded(ReportSection{ReportSide::mac, {}, events, {"own"}}.compressed(std::int64_t(sizeOf(withoutNote))));
    EXPECT_EQ(fitted, withoutNote);
}

// Only titles and a note remain, so there is nothing to drop: one byte short gives nothing, the
// exact size gives a payload.
TEST(ReportSection, NothingWhenNothingMoreCanGo) {
    const ReportSection titlesOnly{ReportSide::mac, {{"a long title", {}}, {"another", {}}}, {}, {"a note"}};
    EXPECT_FALSE(titlesOnly.compressed(std::int64_t(sizeOf(titlesOnly)) - 1));
    EXPECT_TRUE(titlesOnly.compressed(std::int64_t(sizeOf(titlesOnly))));
    const ReportSection bare{ReportSide::mac, {}, {}, {}};
    EXPECT_FALSE(bare.compressed(3));
    // A negative budget gives nothing, down to the lowest int64.
    EXPECT_FALSE(bare.compressed(-1));
    EXPECT_FALSE((ReportSection{ReportSide::mac, {{"t", {"x"}}}, noisyEvents(3, 10), {}}.compressed(
        std::numeric_limits<std::int64_t>::min())));
}

// Output of exactly the cap is accepted; one byte more is refused unless the cap is raised by one.
TEST(ReportSection, InflateCapsTheOutput) {
    const auto exactly = *Deflate::compress(Bytes(ReportSection::maxInflatedSize, 'x'), unlimited);
    const auto oneMore = *Deflate::compress(Bytes(ReportSection::maxInflatedSize + 1, 'x'), unlimited);
    EXPECT_EQ(ReportSection::inflate(exactly, ReportSection::maxInflatedSize)->size(), ReportSection::maxInflatedSize);
    EXPECT_FALSE(ReportSection::inflate(oneMore, ReportSection::maxInflatedSize));
    EXPECT_EQ(ReportSection::inflate(oneMore, ReportSection::maxInflatedSize + 1)->size(),
              ReportSection::maxInflatedSize + 1);

    const auto text = deflated("hello");
    const Bytes truncated(text.begin(), text.end() - 1);
    const Bytes trailing = text + hex("00");
    // The cap counts inflated bytes: "hello" passes at 5 and fails at 4.
    EXPECT_EQ(ReportSection::inflate(text, 5), utf8("hello"));
    EXPECT_FALSE(ReportSection::inflate(text, 4));
    // Empty input and a stream that inflates to nothing are both refused, as are a cut stream, a
    // trailing byte and bytes that are no stream.
    EXPECT_FALSE(ReportSection::inflate({}, 100));
    EXPECT_FALSE(ReportSection::inflate(*Deflate::compress({}, unlimited), 100));
    EXPECT_FALSE(ReportSection::inflate(truncated, 100));
    EXPECT_FALSE(ReportSection::inflate(trailing, 100));
    EXPECT_FALSE(ReportSection::inflate(hex("FF FF FF FF"), 100));
    // A zlib header is not raw DEFLATE.
    EXPECT_FALSE(ReportSection::inflate(hex("78 9C CB 48 CD C9 C9 07 00 06 2C 02 15"), 100));
}

// A limit equal to the full size gives the same bytes; one byte less, or zero, gives nothing.
TEST(ReportSection, CompressRespectsItsLimit) {
    const auto bytes = utf8(std::string(2000, 'a') + "tail");
    const auto full = *Deflate::compress(bytes, unlimited);
    EXPECT_EQ(Deflate::compress(bytes, full.size()), full);
    EXPECT_FALSE(Deflate::compress(bytes, full.size() - 1));
    EXPECT_FALSE(Deflate::compress(bytes, 0));
}

// Unknown keys are ignored, but a wrongly cased side, a missing or null field, a wrong type,
// trailing text or invalid UTF-8 in the JSON is refused.
TEST(ReportSection, ReadingIsStrict) {
    const std::string good =
        R"({"side":"Mac","blocks":[{"title":"t","lines":["l"],"extra":1}],"events":[{"at":1700000000.5,"text":"e"}],)"
        R"("notes":[],"more":true})";
    EXPECT_EQ(ReportSection::fromPayload(deflated(good)),
              (ReportSection{ReportSide::mac, {{"t", {"l"}}}, {{base + Seconds(0.5), "e"}}, {}}));
    const char* unreadable[] = {
        R"({"side":"mac","blocks":[],"events":[],"notes":[]})",
        R"({"side":"Mac","blocks":[],"events":[]})",
        R"({"side":"Mac","blocks":[],"events":[],"notes":null})",
        R"({"side":"Mac","blocks":[{"lines":[]}],"events":[],"notes":[]})",
        R"({"side":"Mac","blocks":[{"title":"t","lines":[1]}],"events":[],"notes":[]})",
        R"({"side":"Mac","blocks":[],"events":[{"at":"1700000000","text":"e"}],"notes":[]})",
        R"({"side":"Mac","blocks":[],"events":[{"at":1,"text":2}],"notes":[]})",
        R"({"side":"Mac","blocks":{},"events":[],"notes":[]})",
        R"(["Mac"])",
        R"({"side":"Mac","blocks":[],"events":[],"notes":[]} x)",
        "{\"side\":\"Mac\",\"blocks\":[],\"events\":[],\"notes\":[\"\xFF\"]}",
    };
    for (const char* text : unreadable) EXPECT_FALSE(ReportSection::fromPayload(deflated(text))) << text;
    // An empty payload is refused too.
    EXPECT_FALSE(ReportSection::fromPayload({}));
}
