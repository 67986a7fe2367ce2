/*
 * Checks the computer's half of a problem report and its helpers. macHalfBlocks turns a
 * MacHalfState into six titled blocks, wording unknown or unrepresentable numbers as "?", cutting
 * levels toward zero and naming enum values by case. Table cases each start from quietState(),
 * change one thing and look for one line in one block. ReportDump's cutting and type rendering
 * follow, then how MachineFacts picks a hardware model and user names from system text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Velmorand/shell/MachineFacts.hpp"
#include "Velmorand/shell/ProblemReportHalf.hpp"
#include "Velmorand/shell/ReportDump.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace std::string_literals;
using VelmorandCore::ReportBlock;
using VelmorandCore::Settings;

namespace {

// A fixed instant, so lines containing times are predictable.
const VelmorandCore::Date now = VelmorandCore::test::t0;

// Stored and in-force settings start equal, with no pause, presence history or phone hello.
MacHalfState quietState() {
    return {
        .app = {.version = "2.1", .build = "214", .kernelRelease = "6.1.0-18-amd64", .model = "ThinkPad X1"},
        .wallNow = now,
        .stored = Settings::macDefault(),
        .inForce = Settings::macDefault(),
    };
}

// An absent title returns a static "(missing)" block with no lines, so a lookup fails on the line
// check instead of crashing; being static, the returned reference stays valid.
const ReportBlock& blockTitled(const std::vector<ReportBlock>& blocks, const std::string& title) {
    for (const auto& block : blocks) {
        if (block.title == title) return block;
    }
    static const ReportBlock none{"(missing)", {}};
    return none;
}

std::vector<std::string> linesOf(const MacHalfState& state, const std::string& title) {
    return blockTitled(macHalfBlocks(state), title).lines;
}

bool hasLine(const MacHalfState& state, const std::string& title, const std::string& line) {
    const auto lines = linesOf(state, title);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Twenty unlocks 10 s apart, the last 10 s before now, all at one signal, so the profile has a
// usual signal to report.
VelmorandCore::PresenceProfile usualSignal(double signal) {
    VelmorandCore::PresenceProfile profile;
    for (int i = 20; i > 0; --i) profile.recordUnlock(now - VelmorandCore::Seconds(i * 10), signal);
    return profile;
}

}  // namespace

TEST(MacHalfBlocks, SixBlocksInTheirOrderWithTheDeviceLinesTheCoreReads) {
    const auto blocks = macHalfBlocks(quietState());
    std::vector<std::string> titles;
    for (const auto& block : blocks) titles.push_back(block.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Device", "Link", "Pause", "Settings", "Learned levels and notes", "Counts"}));
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{
                                   "App: Velmorand for Linux 2.1",
                                   "App build: 214",
                                   "macOS: 6.1.0-18-amd64",
                                   "Model: ThinkPad X1",
                                   "Protocol: speaks 11, oldest peer 0; iPhone said nothing yet",
                               }));
    // Settings has 17 lines, and Counts shows all zeros for a quiet state.
    EXPECT_EQ(blocks[3].lines.size(), 17u);
    EXPECT_EQ(blocks[5].lines, std::vector<std::string>{"automatic locks 0, answers 0, right 0%, hours watching 0"});
}

TEST(MacHalfBlocks, LinesOfTheStateAtThatMoment) {
    struct Case {
        const char* name;
        std::function<void(MacHalfState&)> change;
        std::string block;
        std::string line;
    };
    const auto pausedFrom = [](MacHalfState& s) {
        s.pause.isPaused = true;
        s.pause.startedAt = now;
        s.pause.initiator = VelmorandCore::PauseInitiator::phone;
        s.pause.label = "Secret Meeting App";
    };
    // Levels are truncated toward zero, so -72.9 reads -72 and -70.6 reads -70; NaN and 1e300 both
    // read "?". With the lock level at -75 the warning level reads -67, or -63 once the usual
    // signal is -50.
    const std::vector<Case> cases{
        {"unpaused", [](MacHalfState&) {}, "Pause", "not paused"},
        {"paused with a start", pausedFrom, "Pause", "paused since 2026-05-09T06:13:20Z"},
        {"paused without an end", pausedFrom, "Pause", "ends: when turned off"},
        {"paused by the phone", pausedFrom, "Pause", "started by: phone"},
        {"paused without a start",
         [&](MacHalfState& s) {
             pausedFrom(s);
             s.pause.startedAt.reset();
         },
         "Pause", "paused since ?"},
        {"stored lock level cut toward zero", [](MacHalfState& s) { s.stored.farThreshold = -72.9; }, "Settings",
         "stored: lock level -72 dBm"},
        {"a level that is not a number", [](MacHalfState& s) { s.inForce.nearThreshold = VelmorandCore::test::kNaN; },
         "Settings", "in force: watch level ? dBm"},
        {"a delay past any integer", [](MacHalfState& s) { s.stored.armDelay = 1e300; }, "Settings",
         "stored: arm delay ? s"},
        {"warning level without a usual signal", [](MacHalfState& s) { s.inForce.farThreshold = -75; }, "Settings",
         "warning level in force -67 dBm"},
        {"warning level capped above the lock level",
         [](MacHalfState& s) {
             s.inForce.farThreshold = -75;
             s.presence = usualSignal(-50);
         },
         "Settings", "warning level in force -63 dBm"},
        {"phone too new for this app",
         [](MacHalfState& s) {
             s.phoneHello = VelmorandCore::ProtocolHello{11, 12};
         },
         "Link", "compatibility: updateThisApp"},
        {"no hello", [](MacHalfState&) {}, "Link", "compatibility: compatible"},
        {"phone's hello",
         [](MacHalfState& s) {
             s.phoneHello = VelmorandCore::ProtocolHello{11, 12};
         },
         "Device", "Protocol: speaks 11, oldest peer 0; iPhone said 11 (oldest peer 12)"},
        {"connected without the characteristic",
         [](MacHalfState& s) { s.writeChannelProblem = VelmorandCore::HeadsUpIssue::notReady; }, "Link",
         "write channel: notReady"},
        {"writable", [](MacHalfState&) {}, "Link", "write channel: none"},
        {"connection and phase by their case names", [](MacHalfState& s) { s.link = PhoneScanner::Link::connected; },
         "Link", "connection: connected"},
        {"missing app facts", [](MacHalfState& s) { s.app = {}; }, "Device", "App build: ?"},
        {"not watching note",
         [](MacHalfState& s) {
             s.notWatching = LockLearning::NotWatchingNote{-70.6, -60.2};
         },
         "Learned levels and notes", "not watching note: signal -70 watch -60"},
        {"no note", [](MacHalfState&) {}, "Learned levels and notes", "not watching note: none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = quietState();
        c.change(state);
        // On failure, the whole block's lines are printed to show what was produced.
        EXPECT_TRUE(hasLine(state, c.block, c.line)) << ::testing::PrintToString(linesOf(state, c.block));
    }
}

TEST(MacHalfBlocks, APauseNeverNamesItsLabel) {
    auto state = quietState();
    // Even with a label set, the pause block has five lines and none of them contains any part of
    // it.
    state.pause = {.isPaused = true, .keepAwake = true, .label = "Secret Meeting App"};
    const auto lines = linesOf(state, "Pause");
    EXPECT_EQ(lines.size(), 5u);
    for (const auto& line : lines) EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
    EXPECT_TRUE(hasLine(state, "Pause", "display kept awake: yes"));
}

TEST(ReportDump, ALongDumpIsCutAt700Characters) {
    const std::string exactly(700, 'x');
    EXPECT_EQ(ReportDump::cut(exactly), exactly);
    // 700 characters pass as they are; 701 become the first 700 plus an ellipsis.
    EXPECT_EQ(ReportDump::cut(exactly + "y"), exactly + "…");
    // Characters, not bytes: a cut never splits one.
    const std::string wide = std::string(699, 'x') + "é" + "z";
    EXPECT_EQ(ReportDump::cut(wide), std::string(699, 'x') + "é…");
}

TEST(ReportDump, NamesTheTypeAndEveryFieldAndShowsWhatCouldNeverBeStored) {
    VelmorandCore::IdleLockState idle;
    // Infinity cannot be stored, so it prints as "?", just as NaN does below.
    idle.drop = VelmorandCore::test::kInf;
    idle.lastAdjustment = VelmorandCore::IdleLockState::Adjustment{now, 12, 14.5, 7};
    EXPECT_EQ(ReportDump::of(idle),
              "IdleLockState(drop: ?, lastAdjustment: Adjustment(at: 2026-05-09T06:13:20Z, before: 12, after: 14.5, "
              "lockID: 7))");

    VelmorandCore::PresenceProfile presence;
    presence.mistakes.push_back({now, VelmorandCore::test::kNaN, 3});
    EXPECT_EQ(ReportDump::of(presence),
              "PresenceProfile(unlockSamples: [], mistakes: [Sample(at: 2026-05-09T06:13:20Z, signal: ?, lockID: 3)], "
              "warningMistakes: [], ignoreBefore: none)");

    VelmorandCore::SensitivityLearning learning;
    // A date built from NaN prints as "?", unlike an absent optional, which prints "none".
    learning.pausedUntil = VelmorandCore::Date{VelmorandCore::test::kNaN};
    EXPECT_EQ(ReportDump::of(learning),
              "SensitivityLearning(entries: [], baseline: none, lastNudgeAt: none, lastNudge: none, pausedUntil: ?)");
}

TEST(MachineFacts, TheModelFromTheFirmwareElseTheDeviceTree) {
    using Files = std::map<std::string, std::string, std::less<>>;
    struct Case {
        const char* name;
        Files files;
        std::string model;
    };
    const std::string product(MachineFacts::productNamePath);
    const std::string board(MachineFacts::deviceTreeModelPath);
    // The firmware name wins once its trailing newline is trimmed. A whitespace-only name falls
    // back to the device tree, which is read up to its first NUL; the s suffix keeps that NUL
    // inside the string. A byte that is not valid UTF-8 is replaced, and with neither file present
    // the result is empty.
    const std::vector<Case> cases{
        {"firmware's line", {{product, "20XW0055GE\n"}, {board, "Board"}}, "20XW0055GE"},
        {"blank firmware name",
         {{product, " \n"}, {board, "Raspberry Pi 4 Model B Rev 1.4\0junk"s}},
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"device tree only", {{board, "Pine64 PinePhone\0"s}}, "Pine64 PinePhone"},
        {"bad UTF-8 repaired", {{product, "Caf\xe9 Box\n"}}, "Caf\xef\xbf\xbd Box"},
        {"neither", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent path yields nullopt, standing in for a file that cannot be read.
        const auto read = [&](std::string_view path) -> std::optional<std::string> {
            const auto found = c.files.find(path);
            if (found == c.files.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(MachineFacts::hardwareModel(read), c.model);
    }
}

TEST(MachineFacts, UserNamesFromTheirSystemFields) {
    // The user name is the first comma-separated field; a trailing slash is ignored, and "/" or an
    // empty path gives an empty component.
    EXPECT_EQ(MachineFacts::gecosName("Ada Lovelace,Room 1,,"), "Ada Lovelace");
    EXPECT_EQ(MachineFacts::gecosName(""), "");
    EXPECT_EQ(MachineFacts::lastPathComponent("/home/ada/"), "ada");
    EXPECT_EQ(MachineFacts::lastPathComponent("/"), "");
    EXPECT_EQ(MachineFacts::lastPathComponent(""), "");
}
