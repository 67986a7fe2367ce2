#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "VelmorandCore/reports/CrashReports.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using CrashReports::ReportFile;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view bundleID = "com.velmorand.mac";

std::string fixture(std::string_view name) {
    std::ifstream file(std::string(VELMORAND_FIXTURES) + "/crash/" + std::string(name), std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(CrashReports, OwnReportsAreNamedAfterTheApp) {
    EXPECT_TRUE(CrashReports::isOwnReport("Velmorand-2024-05-01-101010.ips"));
    EXPECT_TRUE(CrashReports::isOwnReport("Velmorand.ips"));
    EXPECT_FALSE(CrashReports::isOwnReport("velmorand-2024-05-01-101010.ips"));
    EXPECT_FALSE(CrashReports::isOwnReport("Velmorand-2024-05-01-101010.ips.txt"));
    EXPECT_FALSE(CrashReports::isOwnReport("Other-Velmorand-2024-05-01-101010.ips"));
    EXPECT_FALSE(CrashReports::isOwnReport("Velmorand-2024-05-01-101010.IPS"));
}

TEST(CrashReports, PicksTheNewestUnseenReportOfTheLastFourteenDays) {
    const Date now = t0;
    const Date longAgo = now - 365 * oneDay;
    const Date seen = now - 5 * oneDay;
    struct Case {
        const char* name;
        Date seenUntil;
        std::vector<ReportFile> listing;
        std::optional<ReportFile> chosen;
    };
    const Case cases[] = {
        {"exactly 14 days old",
         longAgo,
         {{"Velmorand-a.ips", now - 1'209'600s}},
         ReportFile{"Velmorand-a.ips", now - 1'209'600s}},
        {"a second older", longAgo, {{"Velmorand-a.ips", now - 1'209'601s}}, std::nullopt},
        {"exactly at seen-until", seen, {{"Velmorand-a.ips", seen}}, std::nullopt},
        {"just after seen-until", seen, {{"Velmorand-a.ips", seen + 1s}}, ReportFile{"Velmorand-a.ips", seen + 1s}},
        {"from the future", seen, {{"Velmorand-a.ips", now + oneDay}}, ReportFile{"Velmorand-a.ips", now + oneDay}},
        {"newest wins",
         seen,
         {{"Velmorand-a.ips", now - 3 * oneDay},
          {"Velmorand-b.ips", now - oneDay},
          {"Velmorand-c.ips", now - 2 * oneDay}},
         ReportFile{"Velmorand-b.ips", now - oneDay}},
        {"first listed of a tie",
         seen,
         {{"Velmorand-b.ips", now - oneDay}, {"Velmorand-a.ips", now - oneDay}},
         ReportFile{"Velmorand-b.ips", now - oneDay}},
        {"one at seen-until is passed over",
         seen,
         {{"Velmorand-new.ips", seen}, {"Velmorand-old.ips", seen + 1s}},
         ReportFile{"Velmorand-old.ips", seen + 1s}},
        {"other apps' reports are skipped",
         seen,
         {{"Other-x.ips", now}, {"velmorand-y.ips", now}, {"Velmorand-z.ips", now - oneDay}},
         ReportFile{"Velmorand-z.ips", now - oneDay}},
        {"no own report", seen, {{"Other-x.ips", now}}, std::nullopt},
        {"a date that is not a number", longAgo, {{"Velmorand-a.ips", Date{kNaN}}}, std::nullopt},
        {"empty", seen, {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CrashReports::newestReport(c.listing, c.seenUntil, now), c.chosen) << c.name;
}

TEST(CrashReports, SummarisesAReport) {
    const auto summary = CrashReports::summary(fixture("Velmorand-2024-05-01-101010.ips"), bundleID);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(),
              "Velmorand 2.1 (214) on macOS 15.1 (24B83)\n"
              "Crash: EXC_BAD_ACCESS (SIGSEGV)\n"
              "Reason: Namespace SIGNAL, Code 11 Segmentation fault: 11\n"
              "Where:\n"
              "  Velmorand: LockCoordinator::startLockTask()\n"
              "  libsystem_kernel.dylib: ?");

    // No exception object, empty details: the one-line summary is the reason; the crashed
    // thread is not in the list, so no frames.
    EXPECT_EQ(CrashReports::summary(fixture("Velmorand-summary-reason.ips"), bundleID),
              (CrashReports::Summary{"2.2", "230", "Linux 6.1.0", "unknown", "Abort trap: 6", {}}));
    EXPECT_TRUE(CrashReports::summary(fixture("Velmorand-summary-reason.ips"), bundleID)->text().ends_with("\nWhere:"));

    // 25 frames give the first 10; a missing image name, an index out of range and a
    // version that is not a text read as "?".
    const auto deep = CrashReports::summary(fixture("Velmorand-deep-stack.ips"), bundleID);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->topFrames,
              (std::vector<std::string>{"Velmorand: frame0", "?: ?", "libc.so.6: frame2", "Velmorand: frame3",
                                        "?: frame4", "libc.so.6: frame5", "Velmorand: frame6", "?: frame7",
                                        "libc.so.6: frame8", "Velmorand: frame9"}));
    EXPECT_EQ(deep->text().substr(0, deep->text().find("\nWhere:")),
              "Velmorand ? (?) on ?\nCrash: EXC_CRASH");  // no reason line
}

TEST(CrashReports, TakesOnlyTwoObjectsOfThisApp) {
    const std::string header = R"({"bundleID":"com.velmorand.mac"})";
    const std::string none[] = {
        "",
        "\n\n\n",
        header + R"( {"threads":[]})",  // no newline
        header + "\n",
        R"({"bundleID":"com.other.app"})" + std::string("\n{}"),
        R"({"bundleID":7})" + std::string("\n{}"),
        R"({"name":"Velmorand"})" + std::string("\n{}"),
        R"(["com.velmorand.mac"])" + std::string("\n{}"),
        header + "\n[]",
        header + "\n{\"a\":",
        header + "\n{\"a\":\"\xFF\"}",  // not UTF-8
    };
    for (const auto& text : none) EXPECT_EQ(CrashReports::summary(text, bundleID), std::nullopt) << text;

    // Leading newlines are skipped; the body may span lines.
    EXPECT_EQ(CrashReports::summary("\n\n" + header + "\n\n{\n}\n", bundleID), CrashReports::Summary{});
}

TEST(CrashReports, MistypedFieldsFallBack) {
    const auto summaryOf = [](const std::string& body) {
        const std::string header = R"({"bundleID":"com.velmorand.mac","app_version":["2"]})";
        return *CrashReports::summary(header + "\n" + body, bundleID);
    };
    struct Case {
        std::string body;
        std::string exception;
        std::optional<std::string> reason;
        std::vector<std::string> frames;
    };
    const std::string threads =
        R"("images":[{"name":"A"},{"name":"B"},{"name":"C"}],"threads":[{"frames":[{"imageIndex":0,"symbol":"s0"}]},{"frames":[{"imageIndex":7},{"imageIndex":1.0,"symbol":"s1"}]}])";
    const Case cases[] = {
        {R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"}})", "EXC_CRASH (SIGABRT)", std::nullopt, {}},
        {R"({"exception":{"signal":"SIGABRT"}})", "unknown (SIGABRT)", std::nullopt, {}},
        {R"({"exception":{"type":5,"signal":6}})", "unknown", std::nullopt, {}},
        {R"({"exception":"EXC_CRASH"})", "unknown", std::nullopt, {}},
        {R"({"termination":{"details":["first","second"],"summary":"s"}})", "unknown", "first", {}},
        {R"({"termination":{"details":["first",2],"summary":"s"}})", "unknown", "s", {}},
        {R"({"termination":{"details":"first"}})", "unknown", std::nullopt, {}},
        {"{" + threads + "}", "unknown", std::nullopt, {"A: s0"}},  // thread 0 by default
        {"{" + threads + R"(,"faultingThread":1})", "unknown", std::nullopt, {"?: ?", "B: s1"}},
        {"{" + threads + R"(,"faultingThread":1.5})", "unknown", std::nullopt, {"A: s0"}},
        {"{" + threads + R"(,"faultingThread":true})", "unknown", std::nullopt, {"A: s0"}},
        {"{" + threads + R"(,"faultingThread":-1})", "unknown", std::nullopt, {}},
        {"{" + threads + R"(,"faultingThread":3})", "unknown", std::nullopt, {}},
        {"{" + threads + R"(,"faultingThread":18446744073709551615})",
         "unknown",
         std::nullopt,
         {"A: s0"}},  // no integer
        // A list with one element that is not an object counts as no list.
        {R"({"images":[{"name":"A"},"B"],"threads":[{"frames":[{"imageIndex":0,"symbol":"s"}]}]})",
         "unknown",
         std::nullopt,
         {"?: s"}},
        {R"({"threads":[{"frames":[{"imageIndex":0,"symbol":"s"}, 3]}]})", "unknown", std::nullopt, {}},
        {R"({"threads":[{"frames":[]}, 3]})", "unknown", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto s = summaryOf(c.body);
        EXPECT_EQ(s.appVersion, "?") << c.body;
        EXPECT_EQ(s.exception, c.exception) << c.body;
        EXPECT_EQ(s.reason, c.reason) << c.body;
        EXPECT_EQ(s.topFrames, c.frames) << c.body;
    }
}

TEST(CrashReports, ReadsJsonObjectsAndFrames) {
    EXPECT_EQ(CrashReports::jsonObject(R"( {"a":1} )"), Json::parse(R"({"a":1})"));
    EXPECT_EQ(CrashReports::jsonObject("[1]"), std::nullopt);
    EXPECT_EQ(CrashReports::jsonObject("{\"a\":1} x"), std::nullopt);
    EXPECT_EQ(CrashReports::jsonObject(""), std::nullopt);

    const std::vector<std::string> images{"A", "B", "C"};
    EXPECT_EQ(CrashReports::frameText(Json::parse(R"({"imageIndex":2,"symbol":"main"})"), images), "C: main");
    EXPECT_EQ(CrashReports::frameText(Json::parse(R"({"imageIndex":7})"), images), "?: ?");
    EXPECT_EQ(CrashReports::frameText(Json::parse(R"({"imageIndex":-1,"symbol":"x"})"), images), "?: x");
    EXPECT_EQ(CrashReports::frameText(Json::parse(R"({"imageIndex":"0","symbol":1})"), images), "?: ?");
    EXPECT_EQ(CrashReports::frameText(Json::parse("[]"), images), "?: ?");
}
