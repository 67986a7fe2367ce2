#include <gtest/gtest.h>

#include <string>

#include "VelmorandCore/engine/MissedLockReport.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

const std::string trace = "time,event,rssi,smoothed,phase,idle\n0,rssi,-60,-60,armed,3\n1,tick,,-60,armed\n";

MissedLockReport report() {
    return MissedLockReport(march1, Settings::standard(), "raise(to: -71.0, watch: -58.0, weakest: -80.3)", trace);
}

}  // namespace

TEST(MissedLockReport, JournalLine) {
    const MissedLockReport made = report();
    EXPECT_EQ(made.version, 1);
    EXPECT_EQ(
        made.jsonString(),
        R"j({"outcome":"raise(to: -71.0, watch: -58.0, weakest: -80.3)","reportedAt":"2026-03-01T08:15:30Z",)j"
        R"("settings":{"armDelay":5,"farDelay":10,"farThreshold":-75,"nearThreshold":-65,"reconnectWait":15,)"
        R"("unlockGrace":0},"trace":"time,event,rssi,smoothed,phase,idle\n0,rssi,-60,-60,armed,3\n1,tick,,-60,armed\n",)"
        R"("version":1})");
    EXPECT_EQ(MissedLockReport::fromJsonString(made.jsonString()), made);

    // Dates keep whole seconds only.
    MissedLockReport fractional = made;
    fractional.reportedAt = march1 + Seconds(0.75);
    EXPECT_EQ(MissedLockReport::fromJsonString(fractional.jsonString()), made);
}

TEST(MissedLockReport, NothingIsWrittenForAValueThatCannotBeEncoded) {
    MissedLockReport broken = report();
    broken.settings.farThreshold = kNaN;
    EXPECT_EQ(broken.jsonString(), "");
    broken = report();
    broken.reportedAt = Date{kInf};
    EXPECT_EQ(broken.jsonString(), "");
    broken = report();
    broken.trace = std::string(1, static_cast<char>(0xFF));  // not UTF-8
    EXPECT_EQ(broken.jsonString(), "");
}

TEST(MissedLockReport, ReadingNeedsEveryKey) {
    const std::string settings =
        R"("settings":{"armDelay":5,"farDelay":10,"farThreshold":-75,"nearThreshold":-65,"reconnectWait":15,"unlockGrace":0})";
    const auto line = [&](const std::string& version, const std::string& date = "2026-03-01T08:15:30Z") {
        std::string text = R"({"outcome":"notEnoughData","reportedAt":")";
        text += date;
        text += "\",";
        text += settings;
        text += R"(,"trace":"","version":)";
        text += version;
        text += '}';
        return text;
    };
    const auto read = MissedLockReport::fromJsonString(line("7"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, 7);
    EXPECT_EQ(read->reportedAt, march1);
    EXPECT_EQ(read->settings, Settings::standard());
    EXPECT_EQ(read->outcome, "notEnoughData");

    EXPECT_FALSE(MissedLockReport::fromJsonString(line("1.5")));
    EXPECT_FALSE(MissedLockReport::fromJsonString(line("\"1\"")));
    EXPECT_FALSE(MissedLockReport::fromJsonString(line("1", "2026-03-01T08:15:30.5Z")));
    EXPECT_FALSE(MissedLockReport::fromJsonString(line("1", "800000000")));
    for (const std::string key : {"outcome", "reportedAt", "settings", "trace", "version"}) {
        auto json = *json::parse(line("1"));
        json.erase(key);
        EXPECT_FALSE(decodeJsonValue<MissedLockReport>(json)) << key;
    }
    EXPECT_FALSE(MissedLockReport::fromJsonString("[]"));
}
