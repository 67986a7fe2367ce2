/*
 * Tests the phone settings link wired as the app wires it: a real scanner, a lock coordinator on
 * the scanner's monitor, and a simulated session lock, keep-awake and computer name. The paired
 * phone's notifications reach the link through the scanner. The link answers a settings request
 * with one MacSettingsState echo and, depending on the phone's protocol version, usage and pause
 * frames. Once the phone has asked, changes made on the computer are mirrored in one echo half a
 * second after the last change. Tests take a mark of the frames the phone has received and read
 * back frames of one type since it, so each assertion covers only what that step sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimNetworkInfo.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LearningWorld.hpp"
#include "Velmorand/link/PhoneSettingsLink.hpp"
#include "Velmorand/link/ScannerWorld.hpp"
#include "VelmorandCore/link/MacWrite.hpp"
#include "VelmorandCore/link/PresenceValue.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "VelmorandCore/support/Text.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;

namespace {

using Change = SettingsChange;
using Pause = PauseRequestMessage;

template <class Frame>
std::string hexOf(const Frame& frame) {
    // Lowercase hex bytes separated by spaces, the form the expected outcome strings are written
    // in.
    return hexText(frame.encode(), HexCase::lower, " ");
}

// The settings link as the app wires it: the paired phone reaches it through the scanner, the
// coordinator runs on the scanner's engine, lock learning and the usage figures are real.
class PhoneSettingsLinkTest : public LearningWorld {
protected:
    SimCentral central{world};
    SimSessionLock session{world};
    SimKeepAwake keepAwake{world};
    SimNetworkInfo network{world};
    // Never set here, so every usage summary the link sends is built from an empty value.
    Observable<UsageSummary> usage;
    std::shared_ptr<SimPhone> phone;
    // Declared in build order, because the coordinator takes the scanner's monitor and the link
    // takes both. Members are destroyed in reverse, so the link goes first.
    std::unique_ptr<PhoneScanner> scanner;
    std::unique_ptr<LockCoordinator> coordinator;
    std::unique_ptr<PhoneSettingsLink> link;

    void SetUp() override {
        LearningWorld::SetUp();
        // The computer name the echo carries until a test sets another.
        network.setComputerName("Desk");
    }

    // The paired phone at this protocol version, connected, near and watched over.
    void start(std::uint8_t version = ProtocolVersion::current) {
        // The pairing is stored before the scanner exists, so the scanner connects to phone A
        // without pairing. Ten seconds let the connection, heartbeat and hello settle.
        setText(*store, "pairedPeripheralID", phoneA.text());
        phone = central.addPhone(phoneA, near(version));
        startControllers();
        world.runFor(Seconds(10));
    }

    static SimPhone::Script near(std::uint8_t version) {
        SimPhone::Script script;
        // The presence value is a hello at the given version. -45 keeps the phone well inside the
        // -75 floor, so the echo reports it as near.
        script.presenceValue = {0x01, version, 0};
        script.rssi = -45;
        return script;
    }

    void startControllers() {
        launch();
        // The central serves as two of the scanner's ports. The computer name is read on each call
        // and is empty when unset.
        scanner = std::make_unique<PhoneScanner>(
            PhoneScanner::Ports{world.clock(), world.loop(), world.systemEvents(), *store, central, central,
                                world.log(), diagnostics, [this] { return network.computerName().value_or(""); }});
        // The coordinator watches presence through the scanner's monitor, so lock decisions follow
        // this scanner's readings.
        coordinator = std::make_unique<LockCoordinator>(coordinatorPorts(session, keepAwake, scanner->monitor()));
        link = std::make_unique<PhoneSettingsLink>(PhoneSettingsLink::Ports{
            .clock = world.clock(),
            .loop = world.loop(),
            .session = session,
            .network = network,
            .preferences = preferences,
            .lock = *coordinator,
            .learning = *learning,
            .scanner = *scanner,
            .usage = usage,
            .debugLog = debugLog,
        });
        // Lets the new objects finish any work queued at construction before the test acts.
        world.runDue();
    }

    void fromPhone(const PresenceValue& value, SimPhone& sender) {
        sender.notify(*value.encode());
        // Half a second gives the scanner and link time to handle the frame and send an answer
        // before the caller reads what the phone got.
        world.runFor(Seconds(0.5));
    }
    void fromPhone(const PresenceValue& value) { fromPhone(value, *phone); }
    void refresh(std::uint8_t seq) { fromPhone(PresenceValue::request({seq, SettingsRequest::Kind::refresh()})); }
    // The phone speaks this protocol version from now on.
    void phoneSpeaks(std::uint8_t version) { fromPhone(PresenceValue::pairingRead({version, 0})); }

    std::size_t mark() const { return phone->received().size(); }
    // The frames of one kind the phone got since the mark.
    template <class T>
    std::vector<T> got(std::size_t from) const {
        // received() keeps every frame since connection, so starting at the mark skips earlier
        // ones. get_if keeps only frames whose message variant holds T.
        std::vector<T> found;
        for (auto i = from; i < phone->received().size(); ++i) {
            if (const auto* frame = std::get_if<T>(&phone->received()[i].message)) found.push_back(*frame);
        }
        return found;
    }
    template <class T>
    std::vector<std::string> gotHex(std::size_t from) const {
        std::vector<std::string> found;
        // Hex strings give readable failure messages when frames differ.
        for (const auto& frame : got<T>(from)) found.push_back(hexOf(frame));
        return found;
    }

    std::vector<std::string> linkNotes() const {
        std::vector<std::string> found;
        for (const auto& line : debugLog.lines) {
            // Lines with this prefix are the link's notes; other debug lines are skipped.
            if (line.starts_with("# phone settings: ")) found.push_back(line);
        }
        return found;
    }
    std::size_t transcriptLines(const std::string& text) const {
        // Counts transcript lines containing the text anywhere, not just at their start.
        return static_cast<std::size_t>(
            std::count_if(world.transcript().begin(), world.transcript().end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
};

TEST_F(PhoneSettingsLinkTest, ARefreshIsAnsweredWithItsSequenceNumberAndTheNameReadAgain) {
    start();
    // Renamed after start, so the echo must read the name at answer time and not keep the one from
    // connection.
    network.setComputerName("Studio");
    const auto from = mark();
    refresh(7);
    const auto states = got<MacSettingsState>(from);
    ASSERT_EQ(states.size(), 1u);
    // Byte 6 of the encoded state is the acknowledged sequence number, 7 here.
    EXPECT_EQ(states[0].encode().at(6), 0x07);
    EXPECT_EQ(states[0], MacSettingsState::make({
                             .paused = false,
                             .lockNotice = true,
                             .learnFromFeedback = true,
                             .lockLevel = -60,
                             .distance = MacDistance::near,
                             .activity = MacActivity::watching,
                             .ackedSeq = 7,
                             .macName = "Studio",
                         }));
    // At the current version, a refresh also brings a usage summary built from the empty usage
    // value and one pause status.
    EXPECT_EQ(gotHex<UsageSummaryMessage>(from), std::vector<std::string>{hexOf(UsageSummaryMessage{{}})});
    EXPECT_EQ(got<PauseStatusMessage>(from).size(), 1u);
    EXPECT_EQ(linkNotes(), std::vector<std::string>{"# phone settings: iPhone asked for the settings"});

    // Nothing the echo carries changed since, so nothing more goes out.
    world.runFor(Seconds(5));
    EXPECT_EQ(got<MacSettingsState>(from).size(), 1u);
}

// Every change gets exactly one echo carrying its sequence number, whether it is applied, already
// in effect or refused. Only the refused undo also sends an outcome frame. -95 is refused yet
// still echoed, with the level unchanged at -60. Only the new -70 level reaches learning as the
// user's own change.
TEST_F(PhoneSettingsLinkTest, EveryChangeIsAnsweredByAnEchoAndOnlyARefusedUndoByAnOutcome) {
    struct Row {
        bool pausedBefore;
        Change change;
        std::string note;
        std::vector<std::string> outcomes;
        bool paused;
        bool lockNotice;
        std::int64_t lockLevel;
        bool byHand;  // learning hears of it as the user's own change
    };
    const Row rows[] = {
        {false, {Change::Paused{true}}, "iPhone changed paused(true)", {}, true, true, -60, false},
        {true, {Change::Paused{true}}, "iPhone asked for paused(true), already so", {}, true, true, -60, false},
        {true, {Change::Paused{false}}, "iPhone changed paused(false)", {}, false, true, -60, false},
        {false, {Change::LockNotice{false}}, "iPhone changed lockNotice(false)", {}, false, false, -60, false},
        {false, {Change::LockLevel{-70}}, "iPhone changed lockLevel(-70)", {}, false, true, -70, true},
        {false, {Change::LockLevel{-60}}, "iPhone asked for lockLevel(-60), already so", {}, false, true, -60, false},
        {false, {Change::LockLevel{-95}}, "refused iPhone request lockLevel(-95)", {}, false, true, -60, false},
        {false,
         {Change::LearnFromFeedback{false}},
         "iPhone asked for learnFromFeedback(false), already so",
         {},
         false,
         true,
         -60,
         false},
        {false,
         {Change::UndoLearned{}},
         "refused iPhone request undoLearned",
         {"05 01 00 00 09 00"},
         false,
         true,
         -60,
         false},
    };
    start();
    std::uint8_t seq = 0;
    for (const auto& row : rows) {
        const SettingsRequest request{++seq, SettingsRequest::Kind::change(row.change)};
        SCOPED_TRACE(row.note);
        // Each row starts from the default engine settings with the notice on and the pause set as
        // the row asks, so no row depends on the one before.
        preferences.setEngine(Settings::macDefault());
        preferences.setLockNoticeEnabled(true);
        if (row.pausedBefore)
            coordinator->startPause(std::nullopt, PauseInitiator::mac, "", false);
        else
            coordinator->endPause(false);
        // One second passes the half-second batching window, so any echo of that reset has gone
        // out before the mark.
        world.runFor(Seconds(1));
        debugLog.lines.clear();
        // Cleared so the note and the manual count belong to this row alone.
        calls.clear();
        const auto from = mark();

        // The frame decoder refuses a level out of range; such a request is handed over directly.
        if (SettingsRequest::decode(request.encode())) {
            fromPhone(PresenceValue::request(request));
        } else {
            link->answerSettingsRequest(request);
            world.runFor(Seconds(0.5));
        }
        EXPECT_EQ(linkNotes(), std::vector<std::string>{"# phone settings: " + row.note});
        EXPECT_EQ(gotHex<MacOutcomeMessage>(from), row.outcomes);
        const auto states = got<MacSettingsState>(from);
        ASSERT_EQ(states.size(), 1u);
        // The echo acknowledges this row's request even when the change was refused or changed
        // nothing.
        EXPECT_EQ(states[0].ackedSeq, seq);
        EXPECT_EQ(states[0].paused, row.paused);
        EXPECT_EQ(states[0].lockNotice, row.lockNotice);
        EXPECT_TRUE(states[0].learnFromFeedback);
        EXPECT_EQ(states[0].lockLevel, row.lockLevel);
        EXPECT_EQ(coordinator->pause().value().isPaused, row.paused);
        EXPECT_EQ(preferences.lockNoticeEnabled().value(), row.lockNotice);
        // The level the phone set is stored as the engine's farThreshold, converted to double.
        EXPECT_EQ(preferences.engine().value().farThreshold, static_cast<double>(row.lockLevel));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "manual"), row.byHand ? 1 : 0);
    }
}

// The paused switch starts a pause with no end, no label and no ending on return, and the pause is
// attributed to the phone rather than the computer.
TEST_F(PhoneSettingsLinkTest, APausedSwitchStartsAnOpenEndedPauseOfThePhone) {
    start();
    fromPhone(PresenceValue::request({1, SettingsRequest::Kind::change({Change::Paused{true}})}));
    const auto& pause = coordinator->pause().value();
    EXPECT_TRUE(pause.isPaused);
    EXPECT_EQ(pause.initiator, PauseInitiator::phone);
    EXPECT_EQ(pause.endsAt, std::nullopt);
    EXPECT_EQ(pause.label, "");
    EXPECT_FALSE(pause.endsWhenBack);
}

TEST_F(PhoneSettingsLinkTest, UndoingALearnedChangeAnswersWithTheLockItCameFrom) {
    // Marking lock 9, a far-signal lock, as a mistake makes learning change the settings and
    // leaves one change that can be undone.
    storeLedger({lockOf(9, "signalFar", -62, traceFalling(10))});
    start();
    learning->handleFeedback(9, LockVerdict::mistake);
    ASSERT_TRUE(learning->hasUndoableChange());
    // Whole seconds of the current time, matching the time the echo carries for the learned
    // change.
    const Date learnedAt = Date::fromUnix(std::floor(now().unixSeconds()));
    auto from = mark();
    refresh(1);
    ASSERT_EQ(got<MacSettingsState>(from).size(), 1u);
    EXPECT_EQ(got<MacSettingsState>(from)[0].learnedChangeAt, learnedAt);

    debugLog.lines.clear();
    from = mark();
    fromPhone(PresenceValue::request({2, SettingsRequest::Kind::change({Change::UndoLearned{}})}));
    // The outcome differs from the refused undo's 05 01 00 00 09 00 in carrying the lock the
    // change came from.
    EXPECT_EQ(gotHex<MacOutcomeMessage>(from), std::vector<std::string>{"05 01 00 09 08 00"});
    EXPECT_EQ(linkNotes(), std::vector<std::string>{"# phone settings: iPhone undid the learned change"});
    // Undoing restores the default engine, and the following echo no longer carries a
    // learned-change time.
    EXPECT_EQ(preferences.engine().value(), Settings::macDefault());
    const auto states = got<MacSettingsState>(from);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].learnedChangeAt, std::nullopt);
    EXPECT_EQ(states[0].ackedSeq, 2);
}

TEST_F(PhoneSettingsLinkTest, TheLockLevelIsTheStoredOneRoundedAndTheDefaultWhenNotANumber) {
    const struct {
        double stored;
        std::int64_t sent;
    } rows[] = {
        {-72.5, -73},
        {-72.4, -72},
        {-72.6, -73},
        {std::numeric_limits<double>::quiet_NaN(), -60},
        {-std::numeric_limits<double>::infinity(), -60},
    };
    start();
    std::uint8_t seq = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Settings settings = Settings::standard();
        settings.farThreshold = row.stored;
        preferences.setEngine(settings);
        const auto from = mark();
        refresh(++seq);
        const auto states = got<MacSettingsState>(from);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].lockLevel, row.sent);
    }
}

// The frame takes 11 bytes of a write, and the name gets the rest: 40 leaves 29 and 12 leaves 1.
// At 11 or fewer bytes the name is empty rather than negative in length. With room to spare, the
// 47-byte name is still cut to 40.
TEST_F(PhoneSettingsLinkTest, TheNameFitsOneWriteBesideTheFrame) {
    const struct {
        std::size_t maxWrite;
        std::size_t nameBytes;
    } rows[] = {{40, 29}, {182, 40}, {12, 1}, {11, 0}, {4, 0}};
    network.setComputerName("The long name of the computer in the study room");
    start();
    std::uint8_t seq = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.maxWrite);
        // The script is read when the echo is written, so the new limit applies to the next
        // refresh.
        phone->script.maxWriteLength = row.maxWrite;
        const auto from = mark();
        refresh(++seq);
        const auto states = got<MacSettingsState>(from);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].macName.size(), row.nameBytes);
    }
}

// Versions 0 and 1 get only the state. From 2 the phone also gets the usage summary, from 5 the
// pause status and pause notices, and from 6 the coordinator can warn.
TEST_F(PhoneSettingsLinkTest, EachFrameGoesOnlyToAPhoneThatKnowsIt) {
    const struct {
        std::uint8_t version;
        bool usage;
        bool pauseFrames;
        bool canWarn;
    } rows[] = {
        {0, false, false, false}, {1, false, false, false}, {2, true, false, false},
        {4, true, false, false},  {5, true, true, false},   {6, true, true, true},
    };
    start();
    std::uint8_t seq = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.version));
        phoneSpeaks(row.version);
        auto from = mark();
        refresh(++seq);
        EXPECT_EQ(got<MacSettingsState>(from).size(), 1u);
        EXPECT_EQ(got<UsageSummaryMessage>(from).size(), row.usage ? 1u : 0u);
        EXPECT_EQ(got<PauseStatusMessage>(from).size(), row.pauseFrames ? 1u : 0u);
        EXPECT_EQ(coordinator->canWarn(), row.canWarn);

        // The second lets the refresh's echo settle, so the pause notice counted next is the only
        // new pause frame.
        world.runFor(Seconds(1));
        from = mark();
        coordinator->startPause(30, PauseInitiator::mac, "", false);  // announced to the phone
        world.runFor(Seconds(0.3));
        EXPECT_EQ(got<PauseNoticeMessage>(from).size(), row.pauseFrames ? 1u : 0u);
        // Ending the pause and waiting a second leaves the next row starting unpaused.
        coordinator->endPause(false);
        world.runFor(Seconds(1));
    }
}

// A heads-up warning needs the lock notice on, a new enough phone and a live hello. With the
// notice off, a warning is refused but a cancel still goes out.
TEST_F(PhoneSettingsLinkTest, HeadsUpWarningsWaitForTheLockNoticeAndAWriteChannel) {
    start();
    EXPECT_EQ(coordinator->headsUpBlocker(), std::nullopt);
    EXPECT_TRUE(coordinator->canWarn());

    preferences.setLockNoticeEnabled(false);
    EXPECT_EQ(coordinator->headsUpBlocker(), HeadsUpIssue::noticeOff);
    EXPECT_FALSE(coordinator->canWarn());
    auto from = mark();
    // onHeadsUp reports whether the message is sent: the refused warning never reaches the phone,
    // and the cancel does.
    EXPECT_FALSE(coordinator->onHeadsUp({HeadsUpMessage::Kind::warning, 4}));
    EXPECT_TRUE(coordinator->onHeadsUp({HeadsUpMessage::Kind::cancel, 3}));
    world.runFor(Seconds(0.5));
    EXPECT_EQ(got<HeadsUpMessage>(from), (std::vector<HeadsUpMessage>{{HeadsUpMessage::Kind::cancel, 3}}));

    preferences.setLockNoticeEnabled(true);
    from = mark();
    EXPECT_TRUE(coordinator->onHeadsUp({HeadsUpMessage::Kind::warning, 5}));
    world.runFor(Seconds(0.5));
    EXPECT_EQ(got<HeadsUpMessage>(from), (std::vector<HeadsUpMessage>{{HeadsUpMessage::Kind::warning, 5}}));

    phoneSpeaks(5);
    // Version 5 is too old to warn. After 11 is spoken again and the phone leaves range, the
    // blocker is notReady instead.
    EXPECT_EQ(coordinator->headsUpBlocker(), HeadsUpIssue::tooOld);
    phoneSpeaks(11);
    phone->leaveRange();
    world.runFor(Seconds(0.5));
    EXPECT_EQ(coordinator->headsUpBlocker(), HeadsUpIssue::notReady);  // the hello went with the link
    EXPECT_FALSE(coordinator->canWarn());
    EXPECT_FALSE(coordinator->onHeadsUp({HeadsUpMessage::Kind::warning, 6}));
}

// Each pause request is carried out and echoed, both in the state and in a pause status that
// matches the coordinator, but no pause notice goes back to the phone that asked. Rows build on
// each other: pause 60, then extend by 30 gives 90, then resume, then an open pause. Keep-awake
// holds only while a timed pause runs.
TEST_F(PhoneSettingsLinkTest, APauseRequestIsCarriedOutAndEchoedWithoutANotice) {
    const struct {
        Pause::Action action;
        std::string note;
        bool paused;
        std::optional<std::int64_t> minutesLeft;
        bool keepsAwake;
    } rows[] = {
        {Pause::Pause{60}, "iPhone asked for pause(minutes: Optional(60))", true, 60, true},
        {Pause::Extend{30}, "iPhone asked for extend(minutes: 30)", true, 90, true},
        {Pause::Resume{}, "iPhone asked for resume", false, std::nullopt, false},
        {Pause::Pause{std::nullopt}, "iPhone asked for pause(minutes: nil)", true, std::nullopt, false},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        debugLog.lines.clear();
        const auto from = mark();
        fromPhone(PresenceValue::pause({row.action}));
        EXPECT_EQ(linkNotes(), std::vector<std::string>{"# phone settings: " + row.note});
        EXPECT_EQ(coordinator->pause().value().isPaused, row.paused);
        EXPECT_EQ(coordinator->pause().value().minutesLeft(now()), row.minutesLeft);
        EXPECT_EQ(keepAwake.isHolding(), row.keepsAwake);
        const auto states = got<MacSettingsState>(from);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].paused, row.paused);
        EXPECT_EQ(gotHex<PauseStatusMessage>(from),
                  std::vector<std::string>{hexOf(coordinator->pause().value().statusMessage(now()))});
        EXPECT_TRUE(got<PauseNoticeMessage>(from).empty());
    }
    // The hold starts with the 60-minute pause and carries through the extension, so it is logged
    // just once.
    EXPECT_EQ(transcriptLines("keep awake: hold (Velmorand is paused)"), 1u);
}

// Changes at 0, 0.2 and 0.4 seconds share one echo because the window restarts at each change.
// None has gone out at 0.85 seconds, and one has by 0.95, half a second after the last.
TEST_F(PhoneSettingsLinkTest, ChangesWithinHalfASecondShareOneEchoHalfASecondAfterTheLast) {
    start();
    // The refresh makes the phone a listener, so later changes are mirrored. Two seconds let its
    // own echo pass before the mark.
    refresh(1);
    world.runFor(Seconds(2));
    const auto from = mark();
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    world.runFor(Seconds(0.2));
    coordinator->extendPause(10);
    world.runFor(Seconds(0.2));
    coordinator->extendPause(10);
    world.runFor(Seconds(0.45));
    EXPECT_TRUE(got<MacSettingsState>(from).empty());
    world.runFor(Seconds(0.1));
    EXPECT_EQ(got<MacSettingsState>(from).size(), 1u);
    world.runFor(Seconds(3));
    const auto states = got<MacSettingsState>(from);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].paused);
    // Changes made on the computer acknowledge nothing new, so ackedSeq stays at the last
    // request's 1.
    EXPECT_EQ(states[0].ackedSeq, 1);
    EXPECT_EQ(gotHex<PauseStatusMessage>(from),
              std::vector<std::string>{hexOf(coordinator->pause().value().statusMessage(now()))});
}

// A pause starts, and the link drops and returns 0.45 seconds later, before the half-second echo
// is due. That echo is cancelled. On the new link, neither it nor a later extend is mirrored until
// refresh 2 asks again, and that echo shows the pause still on.
TEST_F(PhoneSettingsLinkTest, ADroppedLinkCancelsTheEchoAndTheNextLinkWaitsForARequest) {
    start();
    refresh(1);
    world.runFor(Seconds(2));
    auto from = mark();
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    world.runFor(Seconds(0.1));
    phone->leaveRange();
    world.runFor(Seconds(0.05));
    phone->returnToRange();
    world.runFor(Seconds(0.3));
    ASSERT_TRUE(phone->isConnected());
    world.runFor(Seconds(2));
    EXPECT_TRUE(got<MacSettingsState>(from).empty());

    coordinator->extendPause(10);
    world.runFor(Seconds(2));
    EXPECT_TRUE(got<MacSettingsState>(from).empty());

    refresh(2);
    const auto states = got<MacSettingsState>(from);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].paused);
    EXPECT_EQ(states[0].ackedSeq, 2);
}

// At version 8, with the user already locked, the lock request is noted but locks nothing and
// sends nothing. In the rows, only version 9 gets a lock result, a different one when already
// locked with no lock action, after locking, and when locking fails. Version 8 still locks but
// hears nothing back.
TEST_F(PhoneSettingsLinkTest, ALockRequestLocksAndTellsOnlyAPhoneThatKnowsTheAnswer) {
    start(8);
    session.userLocks();
    world.runFor(Seconds(1));
    debugLog.lines.clear();
    auto from = mark();
    fromPhone(PresenceValue::lockRequest());
    world.runFor(Seconds(3));
    EXPECT_EQ(linkNotes(), std::vector<std::string>{"# phone settings: iPhone asked to lock the Mac"});
    EXPECT_EQ(session.lockActions(), 0);
    EXPECT_TRUE(got<LockResultMessage>(from).empty());
    EXPECT_TRUE(got<MacSettingsState>(from).empty());  // a lock request has no echo of its own

    const struct {
        std::uint8_t version;
        bool lockedBefore;
        Failure lockFailure;
        std::vector<std::string> sent;
        int lockActions;
    } rows[] = {
        {9, true, {}, {"0d 01 02"}, 0},
        {8, false, {}, {}, 1},
        {9, false, {}, {"0d 01 01"}, 1},
        {9, false, SystemError{5, "refused", "test"}, {"0d 01 03"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.version));
        SCOPED_TRACE(row.lockedBefore);
        phoneSpeaks(row.version);
        if (row.lockedBefore)
            session.userLocks();
        else
            session.userUnlocks();
        // The default Failure in the first three rows lets the lock go through. The last row's
        // SystemError makes it fail.
        session.setSessionLockFailure(row.lockFailure);
        world.runFor(Seconds(1));
        // Counting from here keeps earlier rows' lock actions out of this row's count.
        const int actionsBefore = session.lockActions();
        from = mark();
        fromPhone(PresenceValue::lockRequest());
        world.runFor(Seconds(4));
        EXPECT_EQ(gotHex<LockResultMessage>(from), row.sent);
        EXPECT_EQ(session.lockActions() - actionsBefore, row.lockActions);
    }
}

TEST_F(PhoneSettingsLinkTest, FollowUpAnswersAreCarriedOutWithoutAnEcho) {
    // Lock 21 is an early warning and lock 22 a far signal. Marking both as mistakes leaves a
    // warning mistake for the phone to follow up.
    storeLedger({lockOf(21, "earlyWarning", -58.7), lockOf(22, "signalFar", -62, traceFalling(10))});
    start();
    learning->handleFeedback(21, LockVerdict::mistake);
    learning->handleFeedback(22, LockVerdict::mistake);
    ASSERT_FALSE(learning->presence().value().warningMistakes.empty());
    const struct {
        FollowUpAnswerMessage answer;
        std::vector<std::string> outcomes;
    } rows[] = {
        {{FollowUpAnswerMessage::Answer::keep, 22}, {}},
        {{FollowUpAnswerMessage::Answer::undoWarning, 21}, {"05 01 00 15 0b 00"}},
        {{FollowUpAnswerMessage::Answer::undoWarning, 21}, {"05 01 00 00 0c 00"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(hexOf(row.answer));
        const auto from = mark();
        fromPhone(PresenceValue::followUp(row.answer));
        EXPECT_EQ(gotHex<MacOutcomeMessage>(from), row.outcomes);
        // Follow-up answers are never echoed.
        EXPECT_TRUE(got<MacSettingsState>(from).empty());
    }
    EXPECT_TRUE(learning->presence().value().warningMistakes.empty());
    const auto& locks = learning->ledger().locks;
    const auto kept = std::find_if(locks.begin(), locks.end(), [](const LockContext& lock) { return lock.id() == 22; });
    ASSERT_NE(kept, locks.end());
    // The keep answer marked lock 22's change as kept in the ledger.
    EXPECT_EQ(kept->changeKept, true);
    EXPECT_TRUE(linkNotes().empty());

    // Nor does the phone start listening: later changes are not mirrored.
    const auto from = mark();
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    world.runFor(Seconds(2));
    EXPECT_TRUE(got<MacSettingsState>(from).empty());
}

// The phone's heads-up answers reach the coordinator, and its reply goes back the same way.
TEST_F(PhoneSettingsLinkTest, AHeadsUpAnswerIsRepliedToThroughTheLink) {
    start();
    const auto from = mark();
    fromPhone(PresenceValue::headsUpAnswer({HeadsUpAnswer::stillHere, 0x0102}));
    EXPECT_EQ(gotHex<HeadsUpMessage>(from), std::vector<std::string>{"0c 01 04 01 02"});  // ignored: no such warning
    // A heads-up answer is not a settings request, so no echo follows it.
    EXPECT_TRUE(got<MacSettingsState>(from).empty());
}

// Phone B speaks the current version, is connected and has notifications on, and it sends a
// change, a pause and a lock request. None is carried out, noted or answered, and the paired phone
// gets no echo.
TEST_F(PhoneSettingsLinkTest, OnlyThePairedPhonesOwnConnectionIsHeard) {
    start();
    SimPhone::Script script = near(11);
    script.name = "Other";
    auto other = central.addPhone(phoneB, script);
    central.connect(other);
    world.runFor(Seconds(1));
    other->setNotify({VelmorandBLE::serviceUUID(), VelmorandBLE::presenceUUID()}, true);
    const auto from = mark();
    fromPhone(PresenceValue::request({3, SettingsRequest::Kind::change({Change::Paused{true}})}), *other);
    fromPhone(PresenceValue::pause({Pause::Pause{60}}), *other);
    fromPhone(PresenceValue::lockRequest(), *other);
    world.runFor(Seconds(2));
    EXPECT_FALSE(coordinator->pause().value().isPaused);
    EXPECT_EQ(session.lockActions(), 0);
    EXPECT_TRUE(got<MacSettingsState>(from).empty());
    // Phone B receives nothing at all, not even a refusal.
    EXPECT_TRUE(other->received().empty());
    EXPECT_TRUE(linkNotes().empty());
}

// Pairing is set to finish 5 seconds late, so after one second the phone is connected but not yet
// paired. Its change and pause requests are dropped without a note.
TEST_F(PhoneSettingsLinkTest, APhoneIsNotHeardBeforeItIsPaired) {
    SimPhone::Script script = near(11);
    script.pairing = SimPhone::Pairing::late;
    script.pairingDelay = Seconds(5);
    phone = central.addPhone(phoneA, script);
    startControllers();
    scanner->startPairing();
    world.runFor(Seconds(1));
    ASSERT_TRUE(phone->isConnected());
    ASSERT_FALSE(scanner->isPaired().value());
    fromPhone(PresenceValue::request({3, SettingsRequest::Kind::change({Change::LockNotice{false}})}));
    fromPhone(PresenceValue::pause({Pause::Pause{60}}));
    EXPECT_TRUE(preferences.lockNoticeEnabled().value());
    EXPECT_FALSE(coordinator->pause().value().isPaused);
    // Reading from 0 covers every frame since connection, not just since a step.
    EXPECT_TRUE(got<MacSettingsState>(0).empty());
    EXPECT_TRUE(linkNotes().empty());

    // Once pairing completes, the same phone's refresh is answered.
    world.runFor(Seconds(5));
    ASSERT_TRUE(scanner->isPaired().value());
    refresh(4);
    EXPECT_EQ(got<MacSettingsState>(0).size(), 1u);
}

// With the link destroyed, the phone's pause request is not carried out and nothing is echoed. The
// pause that follows is the computer's own. The coordinator still sends its pause notice, and
// canWarn stays true.
TEST_F(PhoneSettingsLinkTest, OnceTheLinkIsGoneTheCoordinatorsHooksStillAnswer) {
    start();
    refresh(1);
    link.reset();
    const auto from = mark();
    fromPhone(PresenceValue::pause({Pause::Pause{60}}));
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    world.runFor(Seconds(2));
    EXPECT_EQ(coordinator->pause().value().initiator, PauseInitiator::mac);
    EXPECT_TRUE(got<MacSettingsState>(from).empty());
    EXPECT_EQ(got<PauseNoticeMessage>(from).size(), 1u);
    EXPECT_TRUE(coordinator->canWarn());
}

}  // namespace
