/*
 * Tests the plain-text problem report that ProblemReport::text builds from the device's own
 * section, an optional other section, an optional reason that section is missing, an optional
 * clock estimate, the moment of making, a zone name and a redactor. The helpers in the anonymous
 * namespace fix the making moment and zone, split the output into lines and cut out the timeline
 * rows, so each test can check a whole text or a single line. Later tests cover the file name, the
 * mail subject, the version helpers that read the "Device" block, and the row ordering through
 * rowOrder.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "VelmorandCore/reports/ProblemReport.hpp"
#include "common/TestSupport.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using ProblemReport::Row;

namespace {

// The parsed value is dereferenced unchecked, so callers pass only literals that parse.
Date utc(const char* text) { return *parseIso8601(text); }

// 12:03:22 UTC is 14:03:22 +0200 in Europe/Berlin in May, which is what the expected texts below
// show.
const Date madeAt = utc("2024-05-06T12:03:22Z");
const std::string header = "Velmorand problem report\n";
const std::string leftOut =
    "Left out on purpose: the Mac's, iPhone's and your names, notification text, your Apple Account, network names "
    "and addresses, and location. Signal readings are numbers and times only.\n";

// Only the sections vary by default: no other half, no missing reason, no clock estimate, Berlin
// time, an empty redactor and the fixed madeAt.
std::string textOf(const ReportSection& own, const std::optional<ReportSection>& other = std::nullopt,
                   const std::optional<ReportMissing>& missing = std::nullopt,
                   const std::optional<ClockEstimate>& clock = std::nullopt, const char* zone = "Europe/Berlin",
                   const ReportRedactor& redactor = ReportRedactor()) {
    return ProblemReport::text(own, other, missing, clock, madeAt, zone, redactor);
}

// The lines of a text that ends in a line feed.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each line feed ends one line. For "a\nb\n" the loop yields "a" and "b" and leaves start at
    // 4, the text's size.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Text after the last line feed is never pushed, so a missing final feed shows up here rather
    // than as a silently shortened result.
    EXPECT_EQ(start, text.size()) << "the text ends in a line feed";
    return lines;
}

// The timeline's rows: the lines after its heading.
std::vector<std::string> timelineOf(const std::string& text) {
    const auto lines = linesOf(text);
    // The first line with this prefix counts, whichever devices the heading then names.
    const auto heading = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.starts_with("=== Timeline ("); });
    // The sentinel row makes a missing heading fail the comparisons with a readable value instead
    // of an empty vector.
    if (heading == lines.end()) return {"<no timeline>"};
    return {heading + 1, lines.end()};
}

ReportSection deviceHalf(ReportSide side, std::vector<std::string> deviceLines, std::vector<ReportBlock> more = {}) {
    // The "Device" block always comes first; blocks from `more` follow in their given order, and
    // events and notes stay empty.
    ReportSection section{side, {{"Device", std::move(deviceLines)}}, {}, {}};
    section.blocks.insert(section.blocks.end(), more.begin(), more.end());
    return section;
}

}  // namespace

// With no blocks, events or notes the report still has every header line, the Mac heading and an
// empty timeline. Without a missing reason, the absent half is reported as not requested.
TEST(ProblemReport, OwnHalfAloneWithoutEvents) {
    EXPECT_EQ(textOf({ReportSide::mac, {}, {}, {}}),
              header +
                  "Made 2024-05-06 14:03:22 +0200 on the Mac.\n"
                  "Times are in the Mac's time zone (UTC+02:00), to the second. Two events in the same second may "
                  "be in either order here.\n"
                  "Included: Mac.\n"
                  "Not included: The iPhone's half was not requested.\n" +
                  leftOut +
                  "\n"
                  "=== Mac ===\n"
                  "\n"
                  "=== Timeline (Mac only, oldest first) ===\n");
    // The file name uses local time to the minute: 14:03:22 in Berlin becomes 1403.
    EXPECT_EQ(ProblemReport::fileName(madeAt, "Europe/Berlin"), "velmorand-report-2024-05-06-1403.txt");
    // A NaN moment cannot be dated, so the name says so instead of carrying a time.
    EXPECT_EQ(ProblemReport::fileName(Date{kNaN}, "UTC"), "velmorand-report-undated.txt");
}

TEST(ProblemReport, TimesAreCutToTheSecondInTheZoneOfTheirOwnMoment) {
    struct Case {
        const char* zone;
        const char* made;
        const char* madeLine;
        const char* zoneLine;
        const char* fileName;
    };
    const Case cases[] = {
        {"Asia/Kathmandu", "2024-05-06T12:03:22Z", "Made 2024-05-06 17:48:22 +0545 on the Mac.", "(UTC+05:45)",
         "velmorand-report-2024-05-06-1748.txt"},
        {"America/St_Johns", "2024-01-15T12:00:59Z", "Made 2024-01-15 08:30:59 -0330 on the Mac.", "(UTC-03:30)",
         "velmorand-report-2024-01-15-0830.txt"},
        {"Europe/Berlin", "2024-01-15T23:59:59Z", "Made 2024-01-16 00:59:59 +0100 on the Mac.", "(UTC+01:00)",
         "velmorand-report-2024-01-16-0059.txt"},
        {"UTC", "2024-05-06T12:03:22Z", "Made 2024-05-06 12:03:22 +0000 on the Mac.", "(UTC+00:00)",
         "velmorand-report-2024-05-06-1203.txt"},
        {"No/Such_Zone", "2024-05-06T12:03:22Z", "Made 2024-05-06 12:03:22 +0000 on the Mac.", "(UTC+00:00)",
         "velmorand-report-2024-05-06-1203.txt"},
    };
    // The last case shows that an unknown zone name falls back to UTC for both the text and the
    // file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // Nine tenths of a second past: cut, not rounded, in the text and the file name.
        const Date made = utc(c.made) + Seconds(0.9);
        const auto lines = linesOf(ProblemReport::text({}, std::nullopt, std::nullopt, std::nullopt, made, c.zone, {}));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], c.madeLine);
        EXPECT_NE(lines[2].find(c.zoneLine), std::string::npos) << lines[2];
        EXPECT_EQ(ProblemReport::fileName(made, c.zone), c.fileName);
    }

    // A winter event in a summer report carries the winter offset.
    const ReportSection own{ReportSide::mac, {}, {{utc("2024-01-10T08:00:00Z"), "winter"}}, {}};
    // The offset comes from each event's own moment: January 08:00 UTC is 09:00 +0100, although
    // the report was made under +0200.
    EXPECT_EQ(timelineOf(textOf(own)), std::vector<std::string>{"2024-01-10 09:00:00 +0100 [Mac] winter"});
}

TEST(ProblemReport, BothHalvesWithTheClockEstimate) {
    const Date t = utc("2024-05-06T12:00:00Z");
    // The Mac's events are given out of time order, and two of them share a moment, to check that
    // the timeline sorts by time and keeps input order among equals.
    const ReportSection mac{ReportSide::mac,
                            {{"Device", {"macOS: 14.5", "App build: 42"}}, {"Settings", {}}},
                            {{t + Seconds(2), "mac b"}, {t, "mac a"}, {t + Seconds(2), "mac c"}},
                            {"mac note"}};
    const ReportSection phone{ReportSide::iPhone, {{"Device", {"iOS: 17.4"}}}, {{t + Seconds(0.7), "phone a"}}, {}};

    // The notConnected reason is ignored because the iPhone's half is present: the header lists
    // both devices and has no "Not included" line.
    const auto text = textOf(mac, phone, ReportMissing::notConnected(), ClockEstimate{Seconds(-1.3), Seconds(0.2)});
    EXPECT_EQ(text, header +
                        "Made 2024-05-06 14:03:22 +0200 on the Mac.\n"
                        "Times are in the Mac's time zone (UTC+02:00), to the second. Two events in the same "
                        "second may be in either order here.\n"
                        "Clock: the iPhone's clock was 1.3 s behind the Mac's (give or take 0.2 s). Its times below "
                        "are moved by that amount.\n"
                        "Included: Mac, iPhone.\n" +
                        leftOut +
                        "\n"
                        "=== Mac ===\n"
                        "Note: mac note\n"
                        "[Device]\n"
                        "  macOS: 14.5\n"
                        "  App build: 42\n"
                        "[Settings]\n"
                        "\n"
                        "=== iPhone ===\n"
                        "[Device]\n"
                        "  iOS: 17.4\n"
                        "\n"
                        "=== Timeline (both devices, oldest first) ===\n"
                        "2024-05-06 14:00:00 +0200 [Mac] mac a\n"
                        // 0.7 s moved 1.3 s later: 2.0 s, after the Mac's rows of that moment.
                        "2024-05-06 14:00:02 +0200 [Mac] mac b\n"
                        "2024-05-06 14:00:02 +0200 [Mac] mac c\n"
                        "2024-05-06 14:00:02 +0200 [iPhone] phone a\n");

    EXPECT_EQ(linesOf(textOf(mac, phone, std::nullopt, ClockEstimate{Seconds(2.5), Seconds(0)}))[3],
              "Clock: the iPhone's clock was 2.5 s ahead of the Mac's (give or take 0.0 s). Its times below are "
              "moved by that amount.");
    const auto unmeasured = textOf(mac, phone);
    // Without an estimate, the phone's event stays at 0.7 s and prints as 14:00:00, so it sorts
    // right after "mac a" as row 1.
    EXPECT_EQ(linesOf(unmeasured)[3], "Clock: not measured. The iPhone's times are as its own clock said.");
    EXPECT_EQ(timelineOf(unmeasured)[1], "2024-05-06 14:00:00 +0200 [iPhone] phone a");
}

TEST(ProblemReport, TheMissingHalfIsExplainedAndTheEstimateIgnored) {
    const ReportSection own{ReportSide::mac, {}, {{madeAt, "event"}}, {}};
    const auto lines = linesOf(textOf(own, std::nullopt, ReportMissing::failed(ReportTransfer::Failure::cancelled),
                                      ClockEstimate{Seconds(60), Seconds(1)}));
    EXPECT_EQ(lines[3], "Included: Mac.");
    EXPECT_EQ(lines[4], "Not included: Fetching the iPhone's half was cancelled.");
    EXPECT_TRUE(lines[5].starts_with("Left out on purpose"));
    EXPECT_EQ(lines.back(), "2024-05-06 14:03:22 +0200 [Mac] event");

    // The sentence is redacted too.
    const ReportRedactor redactor(std::vector<std::string>{"half"});
    // With no missing reason the default "not requested" sentence is used, and it passes through
    // the redactor like any value.
    EXPECT_EQ(linesOf(textOf(own, std::nullopt, std::nullopt, std::nullopt, "UTC", redactor))[4],
              "Not included: The iPhone's [name removed] was not requested.");
}

TEST(ProblemReport, TheIPhoneCanMakeTheReport) {
    const ReportSection own{ReportSide::iPhone, {}, {{madeAt, "phone"}}, {}};
    const ReportSection mac{ReportSide::mac, {}, {{madeAt, "mac"}}, {}};
    const auto alone = linesOf(textOf(own));
    // The making device names itself in the header and the zone sentence, and the absent half is
    // now the Mac's.
    EXPECT_EQ(alone[1], "Made 2024-05-06 14:03:22 +0200 on the iPhone.");
    EXPECT_TRUE(alone[2].starts_with("Times are in the iPhone's time zone (UTC+02:00)"));
    EXPECT_EQ(alone[4], "Not included: The Mac's half was not requested.");
    EXPECT_EQ(alone[alone.size() - 2], "=== Timeline (iPhone only, oldest first) ===");

    // A default ClockEstimate prints as zero offset and zero uncertainty, and it is worded as the
    // Mac's clock against the iPhone's.
    const auto both = textOf(own, mac, std::nullopt, ClockEstimate{});
    EXPECT_EQ(linesOf(both)[3],
              "Clock: the Mac's clock was 0.0 s ahead of the iPhone's (give or take 0.0 s). Its times below are "
              "moved by that amount.");
    // The making device is listed first.
    EXPECT_EQ(linesOf(both)[4], "Included: iPhone, Mac.");
    // At the same time the Mac's row goes first, whichever device made the report.
    EXPECT_EQ(timelineOf(both), (std::vector<std::string>{"2024-05-06 14:03:22 +0200 [Mac] mac",
                                                          "2024-05-06 14:03:22 +0200 [iPhone] phone"}));
}

TEST(ProblemReport, NoValueStartsALineOfItsOwn) {
    const std::string forged = "2024-05-06 14:00:00 +0200 [Mac] forged";
    const ReportSection own{ReportSide::mac,
                            {{"Device\n[Other]", {"a\r\n" + forged, "b\u2028=== iPhone ==="}}},
                            {{madeAt, "x\r" + forged}, {madeAt, "y\v\f\u0085\u2029z"}},
                            {"n\n" + forged}};
    const auto text = textOf(own);
    for (const auto& line : linesOf(text)) {
        EXPECT_FALSE(line.starts_with(forged)) << line;
        EXPECT_NE(line, "=== iPhone ===");
    }
    EXPECT_NE(text.find("Note: n " + forged + "\n[Device [Other]]\n  a " + forged + "\n  b === iPhone ===\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(timelineOf(text), (std::vector<std::string>{"2024-05-06 14:03:22 +0200 [Mac] x " + forged,
                                                          "2024-05-06 14:03:22 +0200 [Mac] y    z"}));
}

TEST(ProblemReport, BothHalvesAreRedactedAgain) {
    // The name matches whatever its case, so "anna" and "ANNA" go too. Addresses and the user part
    // of a home path are replaced whether or not a name is listed.
    const ReportRedactor redactor(std::vector<std::string>{"Anna"});
    const ReportSection own{ReportSide::mac, {{"Anna", {"anna"}}}, {{madeAt, "ANNA at 10.0.0.1"}}, {"Anna"}};
    const ReportSection other{ReportSide::iPhone, {}, {{madeAt, "/Users/anna/x"}}, {}};
    const auto text = textOf(own, other, std::nullopt, std::nullopt, "UTC", redactor);
    // Searching for "nna" checks that no spelling of the name survives in either half.
    EXPECT_EQ(text.find("nna"), std::string::npos) << text;
    EXPECT_NE(text.find("Note: [name removed]\n[[name removed]]\n  [name removed]\n"), std::string::npos) << text;
    EXPECT_EQ(timelineOf(text),
              (std::vector<std::string>{"2024-05-06 12:03:22 +0000 [Mac] [name removed] at [address removed]",
                                        "2024-05-06 12:03:22 +0000 [iPhone] /Users/[user]/x"}));
}

TEST(ProblemReport, AnyFiniteTimeFromThePhonePrints) {
    const double largest = std::numeric_limits<double>::max();
    const ReportSection own{ReportSide::mac, {}, {{madeAt, "mac"}}, {}};
    // These phone times, once shifted by the clock, test the formatting at its extremes.
    const ReportSection phone{ReportSide::iPhone,
                              {},
                              {{Date{largest}, "largest"},
                               {Date{-largest}, "smallest"},
                               {Date::fromUnix(-1e14), "three million years ago"},
                               {Date{std::numeric_limits<double>::denorm_min()}, "2001"}},
                              {}};
    // An estimate of -1e6 s moves every phone time 1e6 s later.
    const auto rows = timelineOf(textOf(own, phone, std::nullopt, ClockEstimate{Seconds(-1e6), Seconds(1)}, "UTC"));
    ASSERT_EQ(rows.size(), 5u);
    // Plus and minus the largest double cannot be printed as dates, so they show as "(time
    // unknown)" but still sort by value: the smallest first, the largest last.
    EXPECT_EQ(rows[0], "(time unknown) [iPhone] smallest");
    EXPECT_TRUE(rows[1].ends_with(" [iPhone] three million years ago")) << rows[1];
    // Date counts seconds from 2001-01-01 UTC. The tiniest positive value plus 1e6 s is 11 days
    // 13:46:40, which gives 2001-01-12 13:46:40.
    EXPECT_EQ(rows[2], "2001-01-12 13:46:40 +0000 [iPhone] 2001");
    EXPECT_EQ(rows[3], "2024-05-06 12:03:22 +0000 [Mac] mac");
    EXPECT_EQ(rows[4], "(time unknown) [iPhone] largest");
}

TEST(ProblemReport, RowOrder) {
    const Date t = madeAt;
    struct Case {
        Row a;
        Row b;
        bool before;
    };
    // Time decides first, even against a lower index (case 1) or a smaller index given second
    // (case 2). At the same time the Mac goes before the iPhone whatever the index. On the same
    // side the lower index goes first, and an equal pair gives false, which keeps the order
    // strict.
    const Case cases[] = {
        {{t, ReportSide::iPhone, 5, ""}, {t + Seconds(0.001), ReportSide::mac, 0, ""}, true},
        {{t + Seconds(0.5), ReportSide::mac, 0, ""}, {t + Seconds(0.2), ReportSide::mac, 1, ""}, false},
        {{t, ReportSide::mac, 3, ""}, {t, ReportSide::iPhone, 0, ""}, true},
        {{t, ReportSide::iPhone, 0, ""}, {t, ReportSide::mac, 3, ""}, false},
        {{t, ReportSide::iPhone, 1, ""}, {t, ReportSide::iPhone, 2, ""}, true},
        {{t, ReportSide::iPhone, 2, ""}, {t, ReportSide::iPhone, 1, ""}, false},
        {{t, ReportSide::mac, 1, ""}, {t, ReportSide::mac, 1, ""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProblemReport::rowOrder(c.a, c.b), c.before)
            << name(c.a.side) << c.a.index << " vs " << name(c.b.side) << c.b.index;
    }
}

TEST(ProblemReport, SubjectAndVersionLine) {
    // An absent build shows as "?" for that device.
    EXPECT_EQ(ProblemReport::subject("42", std::nullopt), "Velmorand problem report (Mac 42, iPhone ?)");
    EXPECT_EQ(ProblemReport::subject(std::nullopt, "7 (3)"), "Velmorand problem report (Mac ?, iPhone 7 (3))");
    // A build read from a half cannot add a mail header.
    EXPECT_EQ(ProblemReport::subject("1\r\nBcc: x@y.z", "2"), "Velmorand problem report (Mac 1 Bcc: x@y.z, iPhone 2)");

    const auto mac = deviceHalf(ReportSide::mac, {"Name: x", "App build: 1.2 (42)", "macOS: 14.5", "App build: 9"});
    const auto phone = deviceHalf(ReportSide::iPhone, {"App build: 7"});
    // Only the first "App build: " line is taken, so the later "App build: 9" is ignored.
    EXPECT_EQ(ProblemReport::appBuild(mac), "1.2 (42)");
    EXPECT_EQ(ProblemReport::osLine(mac), "macOS: 14.5");
    EXPECT_EQ(ProblemReport::osLine(deviceHalf(ReportSide::iPhone, {"iOS: 17.4"})), "iOS: 17.4");
    EXPECT_EQ(ProblemReport::osLine(phone), std::nullopt);
    // The OS line is added in parentheses after the build. The phone has no OS line, so its part
    // is the build alone.
    EXPECT_EQ(ProblemReport::versionPart("Mac", mac), "Mac 1.2 (42) (macOS: 14.5)");
    EXPECT_EQ(ProblemReport::versionPart("iPhone", phone), "iPhone 7");
    EXPECT_EQ(ProblemReport::versionPart("Mac", std::nullopt), std::nullopt);
    EXPECT_EQ(ProblemReport::versionLine(mac, phone), "Mac 1.2 (42) (macOS: 14.5) \u00B7 iPhone 7");
    EXPECT_EQ(ProblemReport::versionLine(std::nullopt, phone), "iPhone 7");
    // A half with an OS line but no build gives no part, and when neither half has a part the line
    // is empty. Present parts are joined with a middle dot.
    EXPECT_EQ(ProblemReport::versionLine(deviceHalf(ReportSide::mac, {"macOS: 14.5"}), std::nullopt), "");

    // Only the first "Device" block counts; other titles never do.
    const auto second =
        deviceHalf(ReportSide::mac, {"macOS: 14.5"}, {{"Device", {"App build: 3"}}, {"device", {"App build: 4"}}});
    // The first block titled exactly "Device" holds no build, so the builds in the second "Device"
    // block and in "device" are never read.
    EXPECT_EQ(ProblemReport::appBuild(second), std::nullopt);
    EXPECT_EQ(ProblemReport::appBuild({ReportSide::mac, {{"Devices", {"App build: 5"}}}, {}, {}}), std::nullopt);
    // The "Device" block does not have to be the first block.
    EXPECT_EQ(ProblemReport::appBuild({ReportSide::mac, {{"Other", {}}, {"Device", {"App build: 6"}}}, {}, {}}), "6");
    // The key must match exactly: a lower-case "app" or a leading space makes it fail.
    EXPECT_EQ(ProblemReport::appBuild(deviceHalf(ReportSide::mac, {"app build: 1", " App build: 2"})), std::nullopt);
}
