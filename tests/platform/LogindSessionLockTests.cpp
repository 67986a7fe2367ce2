/*
 * Tests LogindSessionLock against a fake logind on a private D-Bus, together with fake screen
 * savers, an optional X server and a GSettings schema folder private to the test. Every backend
 * call answers through a callback. answerOf spins Qt's loop until that callback fires, and held
 * turns a Result into a variant, so gtest can compare and print either a value or an error.
 * LogindScene supplies the bus, logind, loop and LogLines that each backend shares. Each
 * subscription appends SessionNotice values in order, so a test can compare the whole sequence.
 * The groups cover session lookup order, lock notices from logind's LockedHint and from screen
 * savers, the Lock call and its refusal, sleeping the display, and reading GNOME's lock settings.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "Platform/linux/LogindSessionLock.hpp"
#include "Velmorand/link/ScreenLockActions.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakeActiveScreenSaver.hpp"
#include "platform/FakeLogind.hpp"
#include "platform/GSettingsValues.hpp"
#include "platform/PrivateXServer.hpp"
#include "platform/QtWait.hpp"
#include "platform/TestProcess.hpp"

namespace Velmorand {
// gtest finds this overload by argument-dependent lookup, so a failed comparison of SystemError
// prints its code, text and domain instead of raw bytes.
void PrintTo(const SystemError& error, std::ostream* out) {
    *out << "{" << error.code << ", \"" << error.text << "\", \"" << error.domain << "\"}";
}
}  // namespace Velmorand

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

using Notices = std::vector<SessionNotice>;
// An answer in a form that compares and prints: the value, or why there is none.
template <class T>
using Held = std::variant<T, SystemError>;

// The mock objects' own interface; its AddMethod call installs or replaces a method on a fake
// object, with a Python body that either sets ret or raises.
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
// Returned by answerOf when the callback never fires, so a hung call turns into a visible
// ETIMEDOUT failure in the comparison that follows.
const SystemError noAnswer{ETIMEDOUT, "no answer"};

// Runs Qt's loop until `ask` has answered, which it must not do inside the call.
template <class Answer>
Answer answerOf(const std::function<void(std::function<void(Answer)>)>& ask, Answer none, const char* what) {
    std::optional<Answer> answer;
    ask([&](Answer given) { answer = std::move(given); });
    // A callback that fires before ask returns would mean the backend answered synchronously,
    // which these tests count as a broken contract.
    EXPECT_FALSE(answer.has_value()) << what << " answered inside the call";
    EXPECT_TRUE(runQtUntil([&] { return answer.has_value(); })) << what << " never answered";
    // After a timeout, answer is empty and `none` is returned, so the caller never reads an empty
    // optional.
    return answer.value_or(std::move(none));
}

template <class T>
Held<T> held(const Result<T>& answer) {
    // The value on success, otherwise the error; both alternatives are comparable, so one
    // EXPECT_EQ checks either outcome.
    if (answer) return answer.value();
    return answer.error();
}

// An empty Failure means the lock succeeded, which is why tests compare the result with
// std::nullopt.
Failure lockNow(SessionLock& session) {
    return answerOf<Failure>([&](auto done) { session.lockSessionNow(std::move(done)); }, noAnswer, "lockSessionNow");
}

Failure sleepDisplay(SessionLock& session) {
    return answerOf<Failure>([&](auto done) { session.sleepDisplay(std::move(done)); }, noAnswer, "sleepDisplay");
}

Held<std::string> readStatus(SessionLock& session) {
    return held(answerOf<Result<std::string>>([&](auto done) { session.readPasswordStatus(std::move(done)); }, noAnswer,
                                              "readPasswordStatus"));
}

// Reads one of the password settings, for example askForPassword or askForPasswordDelay, as an
// int64 or as the error explaining why it is unavailable.
Held<std::int64_t> readValue(SessionLock& session, PasswordValue which) {
    return held(answerOf<Result<std::int64_t>>([&](auto done) { session.readPasswordValue(which, std::move(done)); },
                                               noAnswer, "readPasswordValue"));
}

// Base fixture. SetUp adds session c1 to the fake logind and keeps what addSession returns, which
// the tests use as that session's object path. start builds the backend and records every notice
// it sends.
class LogindSessionLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no fake logind available, the test is skipped, and the reason it gives is shown.
        if (scene.unavailable()) SKIP_WITHOUT_FAKE() << *scene.unavailable();
        c1 = scene.logind.addSession(QStringLiteral("c1"));
    }

    // The default environment names c1 as the session id, so the lookup finds the session that
    // SetUp added.
    void start(LogindSessionLock::Environment environment = {.sessionId = "c1"}) {
        session = scene.start(std::move(environment));
        subscription = session->subscribe([this](SessionNotice notice) { notices.push_back(notice); });
    }

    LogindScene scene;
    QString c1;
    std::unique_ptr<LogindSessionLock> session;
    Notices notices;
    // Declared after session, so it is destroyed before the session.
    VelmorandCore::Subscription subscription;
};

// The lookup tries XDG_SESSION_ID first, then this process's own session, then the user's display
// session. The XDG id wins over a process session that points elsewhere, while a stale id (c9)
// falls through to the next way. Each case must log exactly the one line naming the way that
// succeeded, and must send Lock to c1 only.
TEST(LogindSessionLookup, FindsItsSessionEachWayAndLocksThatOne) {
    struct Case {
        const char* name;
        std::string sessionId;
        std::function<void(FakeLogind&, const QString& c1, const QString& c2)> script;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"XDG_SESSION_ID", "c1", [](FakeLogind&, const QString&, const QString&) {},
         "Locking logind session c1, from XDG_SESSION_ID."},
        {"XDG_SESSION_ID before this process's session", "c1",
         [](FakeLogind& logind, const QString&, const QString& c2) { logind.sessionOfThisProcessIs(c2); },
         "Locking logind session c1, from XDG_SESSION_ID."},
        {"this process's session", "",
         [](FakeLogind& logind, const QString& c1, const QString&) { logind.sessionOfThisProcessIs(c1); },
         "Locking logind session c1, of this process."},
        {"a stale XDG_SESSION_ID, then this process's session", "c9",
         [](FakeLogind& logind, const QString& c1, const QString&) { logind.sessionOfThisProcessIs(c1); },
         "Locking logind session c1, of this process."},
        {"the user's display session", "",
         [](FakeLogind& logind, const QString& c1, const QString&) { logind.userDisplayIs(QStringLiteral("c1"), c1); },
         "Locking logind session c1, the user's display session."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LogindScene scene;  // a fresh logind each, so no script of an earlier case helps
        if (scene.unavailable()) SKIP_WITHOUT_FAKE() << *scene.unavailable();
        const QString c1 = scene.logind.addSession(QStringLiteral("c1"));
        const QString c2 = scene.logind.addSession(QStringLiteral("c2"));
        // The script wires up the alternative ways before the backend starts, because the lookup
        // runs at construction.
        test.script(scene.logind, c1, c2);
        const auto session = scene.start({.sessionId = test.sessionId});
        EXPECT_EQ(scene.log.texts, std::vector<std::string>{test.logged});
        EXPECT_EQ(lockNow(*session), std::nullopt);
        EXPECT_EQ(scene.logind.calls(c1, QStringLiteral("Lock")).size(), 1u);
        EXPECT_TRUE(scene.logind.calls(c2, QStringLiteral("Lock")).empty());
    }
}

// Covers a logind that knows only a foreign session and a bus with no logind at all. Both must end
// in ESRCH, with a single log line that lists every way tried and why each one failed.
TEST(LogindSessionLookup, WithoutASessionLockingReportsNoLoginSession) {
    for (const bool logindRuns : {true, false}) {
        SCOPED_TRACE(logindRuns ? "logind knows no session of ours" : "no logind at all");
        PrivateBus bus;
        if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
        std::optional<FakeLogind> logind;
        if (logindRuns) {
            logind.emplace(bus);
            ASSERT_TRUE(logind->running()) << bus.unavailable().value_or("");
            logind->addSession(QStringLiteral("c2"));  // someone else's seat, not found by any way
        }
        QtMainLoop loop;
        LogLines log;
        // Both connections come from the same private bus; the session id c9 matches nothing.
        LogindSessionLock session{bus.connect(), bus.connect(), loop, log, {.sessionId = "c9"}};
        EXPECT_EQ(lockNow(session), (Failure{SystemError{ESRCH, "no login session"}}));
        ASSERT_EQ(log.texts.size(), 1u);
        // Every way that was tried, and why it failed.
        const std::string& why = log.texts[0];
        EXPECT_TRUE(why.starts_with("Cannot lock the screen: no login session (")) << why;
        // The reasons are joined by "; ", in the order the lookup tried them.
        for (const char* way : {"c9: ", "; this process: ", "; the user"}) {
            EXPECT_NE(why.find(way), std::string::npos) << way << " in " << why;
        }
        EXPECT_FALSE(session.isLocked());
    }
}

// GetAll is replaced so that it returns a struct, a string-to-string map and an int array, each
// differing from the a{sv} that the Properties interface defines. Such a session counts as not
// found, the log names the type of the reply, and no Lock is sent.
TEST(LogindSessionLookup, ASessionWhosePropertiesAreNotAMapIsNoSession) {
    for (const char* shape : {"(ss)", "a{ss}", "ai"}) {
        SCOPED_TRACE(shape);
        LogindScene scene;
        if (scene.unavailable()) SKIP_WITHOUT_FAKE() << *scene.unavailable();
        const QString c1 = scene.logind.addSession(QStringLiteral("c1"));
        // A Python body matching each signature, so the reply really has that shape.
        const QString answers = std::string_view(shape) == "(ss)"    ? QStringLiteral("ret = ('c1', 'yes')")
                                : std::string_view(shape) == "a{ss}" ? QStringLiteral("ret = {'Id': 'c1'}")
                                                                     : QStringLiteral("ret = [1, 2]");
        scene.bus.call(FakeLogind::service, c1, mockInterface, QStringLiteral("AddMethod"),
                       {QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                        QStringLiteral("s"), QString::fromLatin1(shape), answers});
        const auto session = scene.start({.sessionId = "c1"});
        EXPECT_EQ(lockNow(*session), (Failure{SystemError{ESRCH, "no login session"}}));
        ASSERT_EQ(scene.log.texts.size(), 1u);
        EXPECT_NE(scene.log.texts[0].find(c1.toStdString() + ": a reply of type " + shape), std::string::npos)
            << scene.log.texts[0];
        EXPECT_TRUE(scene.logind.calls(c1, QStringLiteral("Lock")).empty());
    }
}

// The extra 300 ms gives any duplicate notice time to arrive, so the exact comparison with a
// single locked notice would catch it.
TEST_F(LogindSessionLockTest, ALockedHintGivesOneLockedNoticeAndTheFlag) {
    start();
    scene.logind.setLockedHint(c1, true);
    ASSERT_TRUE(runQtUntil([&] { return !notices.empty(); }));
    runQtFor(std::chrono::milliseconds(300));
    EXPECT_EQ(notices, Notices{SessionNotice::locked});
    EXPECT_TRUE(session->isLocked());
}

// The hint is already set before construction. isLocked stays false until the asynchronous lookup
// answers, and that answer then gives exactly one locked notice.
TEST_F(LogindSessionLockTest, ASessionLockedAtStartIsOneLockedNotice) {
    scene.logind.setLockedHint(c1, true);
    // Listening from construction on, as the app does: the lookup's answer is the notice.
    LogindSessionLock early{scene.bus.connect(), scene.bus.connect(), scene.loop, scene.log, {.sessionId = "c1"}};
    const auto listening = early.subscribe([this](SessionNotice notice) { notices.push_back(notice); });
    EXPECT_FALSE(early.isLocked());
    ASSERT_TRUE(runQtUntil([&] { return !notices.empty(); }));
    runQtFor(std::chrono::milliseconds(300));
    EXPECT_EQ(notices, Notices{SessionNotice::locked});
    EXPECT_TRUE(early.isLocked());
}

// The desktop's screen savers beside logind's hint. The backend gets one connection for both
// buses here, so the sources' signals reach it in the order they were sent; GNOME's lock
// settings come from a schema of the test's own.
class ScreenSaverLockTest : public LogindSessionLockTest {
protected:
    void SetUp() override {
        LogindSessionLockTest::SetUp();
        // A skip in the base SetUp must stop here, since the fake screen savers need the bus that
        // is missing.
        if (IsSkipped()) return;
        ASSERT_TRUE(gnome.running() && freedesktop.running()) << scene.bus.unavailable().value_or("");
    }

    // GNOME's screen saver locks when `enabled`, `delay` seconds after it comes on.
    std::string lockSettings(bool enabled, int delay) {
        // lock-enabled is a boolean ("b") and lock-delay an unsigned 32-bit value ("u"), as
        // GNOME's schema types them.
        return schemas.folderWith("org.gnome.desktop.screensaver",
                                  schemaKey("lock-enabled", "b", enabled ? "true" : "false") +
                                      schemaKey("lock-delay", "u", std::to_string(delay).c_str()));
    }
    // Replaces the fixture's backend, so one test can loop through several desktops. Notices are
    // cleared for the new case, and the function waits until the lookup has logged its line, so no
    // saver signal is sent before the backend is listening.
    void startOnOneConnection(const std::string& desktop, const std::string& schemaFolder) {
        const auto connection = scene.bus.connect();
        const auto before = scene.log.lines.size();
        notices.clear();
        session = std::make_unique<LogindSessionLock>(
            connection, connection, scene.loop, scene.log,
            LogindSessionLock::Environment{.sessionId = "c1", .schemaFolder = schemaFolder, .desktop = desktop});
        subscription = session->subscribe([this](SessionNotice notice) { notices.push_back(notice); });
        ASSERT_TRUE(runQtUntil([&] { return scene.log.lines.size() > before; })) << "the session lookup never ended";
    }
    // The hint told again while down: an unlocked notice while nothing else holds a lock, and a
    // mark that everything sent before it has arrived.
    void tellHintDown() { scene.logind.setLockedHint(c1, false); }
    // Succeeds once at least `count` notices exist; tests then compare the exact list, so extra
    // notices still fail.
    bool noticesReach(std::size_t count) {
        return runQtUntil([&] { return notices.size() >= count; });
    }

    PrivateSchemas schemas;
    FakeActiveScreenSaver gnome{scene.bus, screenSaver::gnomeService, screenSaver::gnomePath};
    FakeActiveScreenSaver freedesktop{scene.bus, screenSaver::freedesktopService, screenSaver::freedesktopPath};
};

// The hint decides on GNOME, Ubuntu's GNOME, KDE, and any desktop already seen setting it.
// Elsewhere a saver coming on counts as a lock only when it is GNOME's saver with lock-enabled
// true and a delay of 0. For example, XFCE with those settings expects locked and unlocked from
// the saver, then the unlocked from tellHintDown: three notices.
TEST_F(ScreenSaverLockTest, AScreenSaverLocksOnlyWhereTheHintDoesNotDecideAndItIsKnownToLockAtOnce) {
    struct Case {
        const char* name;
        std::string desktop;
        bool gnomesSaver;  // else the freedesktop one
        bool lockEnabled;
        int lockDelay;
        bool hintSeenBefore;
        bool locks;
    };
    const Case cases[] = {
        {"GNOME: its shell sets the hint when it locks", "GNOME", true, true, 0, false, false},
        {"Ubuntu's GNOME", "ubuntu:GNOME", true, true, 0, false, false},
        {"KDE: its locker sets the hint", "KDE", false, true, 0, false, false},
        {"a desktop that never sets the hint, GNOME's saver locking at once", "XFCE", true, true, 0, false, true},
        {"no desktop named, GNOME's saver locking at once", "", true, true, 0, false, true},
        {"GNOME's saver with its lock off", "XFCE", true, false, 0, false, false},
        {"GNOME's saver locking after 300 s", "XFCE", true, true, 300, false, false},
        {"the freedesktop saver, whose lock settings are unknown", "XFCE", false, true, 0, false, false},
        {"a desktop seen setting the hint", "XFCE", true, true, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake savers and the hint are back to inactive and down at the end of each case, so
        // each case starts from the same state.
        startOnOneConnection(c.desktop, lockSettings(c.lockEnabled, c.lockDelay));
        Notices expected;
        if (c.hintSeenBefore) {
            scene.logind.setLockedHint(c1, true);
            scene.logind.setLockedHint(c1, false);
            expected = {SessionNotice::locked, SessionNotice::unlocked};
        }
        FakeActiveScreenSaver& saver = c.gnomesSaver ? gnome : freedesktop;
        saver.setActive(true);
        saver.setActive(false);
        // This hint notice is sent last on the shared connection, so its arrival proves that every
        // saver signal before it was handled.
        tellHintDown();
        if (c.locks) expected.insert(expected.end(), {SessionNotice::locked, SessionNotice::unlocked});
        expected.push_back(SessionNotice::unlocked);
        ASSERT_TRUE(noticesReach(expected.size())) << notices.size();
        EXPECT_EQ(notices, expected);
    }
}

// A GNOME saver that is already active when the backend starts is treated as if it had just come
// on: on XFCE it is a lock, and its going off is an unlock, followed by the unlocked from
// tellHintDown. On GNOME only the hint's unlocked arrives.
TEST_F(ScreenSaverLockTest, AScreenSaverOnAtStartLocksOnlyWhereItWouldLockComingOn) {
    for (const std::string desktop : {"XFCE", "GNOME"}) {
        SCOPED_TRACE(desktop);
        gnome.setActive(true);
        startOnOneConnection(desktop, lockSettings(true, 0));
        gnome.setActive(false);
        tellHintDown();
        const Notices expected = desktop == "XFCE"
                                     ? Notices{SessionNotice::locked, SessionNotice::unlocked, SessionNotice::unlocked}
                                     : Notices{SessionNotice::unlocked};
        ASSERT_TRUE(noticesReach(expected.size()));
        EXPECT_EQ(notices, expected);
    }
}

// A desktop whose locker answers logind's Lock by putting on its screen saver, and never sets
// the hint.
TEST_F(ScreenSaverLockTest, AScreenSaverComingOnInAnswerToOurLockIsALock) {
    // With no schema, the lock settings are unknown, so the first blank is no lock; only a saver
    // that comes on after our own Lock call counts.
    startOnOneConnection("XFCE", schemas.emptyFolder());
    freedesktop.setActive(true);  // a blank first: no lock
    freedesktop.setActive(false);
    tellHintDown();
    // Only the hint's unlocked is present, which proves that the blank before it gave no locked
    // notice.
    ASSERT_TRUE(noticesReach(1));
    EXPECT_EQ(lockNow(*session), std::nullopt);
    EXPECT_EQ(scene.logind.calls(c1, QStringLiteral("Lock")).size(), 1u);
    freedesktop.setActive(true);
    ASSERT_TRUE(noticesReach(2));
    EXPECT_TRUE(session->isLocked());
    freedesktop.setActive(false);
    ASSERT_TRUE(noticesReach(3));
    EXPECT_EQ(notices, (Notices{SessionNotice::unlocked, SessionNotice::locked, SessionNotice::unlocked}));
    EXPECT_FALSE(session->isLocked());
}

// Any source that still holds the lock keeps it held. The freedesktop saver joining and the GNOME
// saver leaving each give no notice, and only the last source letting go sends unlocked.
TEST_F(ScreenSaverLockTest, ALockBothScreenSaversReportIsOneLockUntilBothLetGo) {
    startOnOneConnection("XFCE", schemas.emptyFolder());
    EXPECT_EQ(lockNow(*session), std::nullopt);
    gnome.setActive(true);
    freedesktop.setActive(true);
    gnome.setActive(false);
    // A source telling its state again is a notice, and marks that all before it has arrived.
    freedesktop.setActive(true);
    ASSERT_TRUE(noticesReach(2));
    EXPECT_EQ(notices, (Notices{SessionNotice::locked, SessionNotice::locked}));
    EXPECT_TRUE(session->isLocked());
    freedesktop.setActive(false);  // the last source to let go
    ASSERT_TRUE(noticesReach(3));
    EXPECT_EQ(notices, (Notices{SessionNotice::locked, SessionNotice::locked, SessionNotice::unlocked}));
    EXPECT_FALSE(session->isLocked());
}

// The user walks away while the screen is only blanked: the lock task, as the coordinator runs
// it, locks the session through logind, whose locker answers by setting the hint.
TEST_F(ScreenSaverLockTest, AWalkAwayDuringABlankLocksThroughLogind) {
    struct Case {
        const char* desktop;
        bool lockEnabled;
        int lockDelay;
    };
    // From now on, logind's Lock on c1 sets the hint, in the way a desktop locker would.
    scene.logind.lockerAnswersLock(c1);
    // The fake logind outlives the loop and keeps counting Lock calls, so the expected count grows
    // by one with each case.
    std::size_t locks = 0;
    for (const auto& c :
         {Case{"GNOME", false, 0}, Case{"GNOME", true, 300}, Case{"XFCE", false, 0}, Case{"XFCE", true, 300}}) {
        SCOPED_TRACE(std::string(c.desktop) + (c.lockEnabled ? " locking after 300 s" : " with its lock off"));
        startOnOneConnection(c.desktop, lockSettings(c.lockEnabled, c.lockDelay));
        // A blank that does not lock: GNOME's saver is either switched off or delayed by 300 s, so
        // isLocked stays false.
        gnome.setActive(true);
        tellHintDown();
        ASSERT_TRUE(noticesReach(1));
        EXPECT_FALSE(session->isLocked());

        ScreenLockActions actions(*session, scene.loop);
        std::optional<LockOutcome> outcome;
        // The password setting is read first, and the lock request is started from its callback,
        // matching the order in which the coordinator runs the task.
        actions.readPasswordSetting([&](VelmorandCore::ScreenLockSetting setting) {
            actions.lockScreen(LockMethod::automatic, setting, [&](LockOutcome done) { outcome = std::move(done); });
        });
        ASSERT_TRUE(runQtUntil([&] { return outcome.has_value(); }));
        EXPECT_TRUE(outcome->result == LockOutcome::Result::locked(LockMethod::sessionLock)) << outcome->detail;
        EXPECT_EQ(scene.logind.calls(c1, QStringLiteral("Lock")).size(), ++locks);
        // The unlocked comes from tellHintDown, and the locked from the hint that the locker set
        // in answer to Lock.
        EXPECT_EQ(notices, (Notices{SessionNotice::unlocked, SessionNotice::locked}));

        gnome.setActive(false);
        // Clears both the saver and the hint, and waits for the resulting unlocked, so the next
        // case starts unlocked.
        scene.logind.setLockedHint(c1, false);
        ASSERT_TRUE(noticesReach(3));
    }
}

// Calling Unlock on the fake session object makes logind signal the desktop. Both that signal and
// the one sent for our own Lock only produce log lines: no notice is sent and the flag does not
// change.
TEST_F(LogindSessionLockTest, LockingCallsLockOnTheSessionAndItsSignalsOnlyReachTheLog) {
    start();
    // Without a locker on the desktop nothing answers the request: the flag stays down.
    EXPECT_EQ(lockNow(*session), std::nullopt);
    EXPECT_EQ(scene.logind.calls(c1, QStringLiteral("Lock")).size(), 1u);
    scene.bus.call(FakeLogind::service, c1, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Unlock"));
    ASSERT_TRUE(runQtUntil([&] { return scene.log.has("logind asked the desktop to unlock the session."); }));
    EXPECT_TRUE(scene.log.has("logind asked the desktop to lock the session."));
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(session->isLocked());
}

TEST_F(LogindSessionLockTest, ARefusedLockIsNoSuccess) {
    // Lock is replaced before start so that it raises AccessDenied; an empty interface and empty
    // signatures mean no arguments and no reply values.
    scene.bus.call(FakeLogind::service, c1, mockInterface, QStringLiteral("AddMethod"),
                   {QString(), QStringLiteral("Lock"), QString(), QString(),
                    QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                                   "name='org.freedesktop.DBus.Error.AccessDenied')")});
    start();
    const auto reason = lockNow(*session);
    // A refused D-Bus call gives code 0, a text with the error name and message appended in
    // parentheses, and a domain set to the error name.
    EXPECT_EQ(reason, (Failure{SystemError{0,
                                           "logind did not lock the session "
                                           "(org.freedesktop.DBus.Error.AccessDenied: Access denied)",
                                           "org.freedesktop.DBus.Error.AccessDenied"}}));
    EXPECT_TRUE(scene.log.has("logind did not lock the session"));
}

// The desktop's screen savers on the session bus (here the same private bus).
class DisplaySleepTest : public LogindSessionLockTest {
protected:
    static inline const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
    static inline const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString freedesktopPath = QStringLiteral("/org/freedesktop/ScreenSaver");

    // Starts the mock's gnome_screensaver template on the session bus and reports whether the
    // service came up.
    bool startGnome() {
        return scene.bus.startMock({"--session", "--template", "gnome_screensaver"}, gnome).has_value();
    }
    // A hand-made org.freedesktop.ScreenSaver that answers SetActive with `took`.
    bool startFreedesktop(bool took) {
        // A bare object whose bus name and interface are both org.freedesktop.ScreenSaver;
        // SetActive(b) is then added, returning `took`.
        if (!scene.bus.startMock(
                {"--session", freedesktop.toStdString(), freedesktopPath.toStdString(), freedesktop.toStdString()},
                freedesktop)) {
            return false;
        }
        scene.bus.call(freedesktop, freedesktopPath, mockInterface, QStringLiteral("AddMethod"),
                       {QString(), QStringLiteral("SetActive"), QStringLiteral("b"), QStringLiteral("b"),
                        took ? QStringLiteral("ret = True") : QStringLiteral("ret = False")});
        return true;
    }
};

// When both savers are present, only GNOME's receives SetActive(true); the freedesktop saver gets
// no call at all.
TEST_F(DisplaySleepTest, GnomesScreenSaverComesFirst) {
    ASSERT_TRUE(startGnome() && startFreedesktop(true)) << scene.bus.unavailable().value_or("");
    // On GNOME the hint decides: its screen saver coming on reads no lock settings of the machine.
    start({.sessionId = "c1", .desktop = "GNOME"});
    EXPECT_EQ(sleepDisplay(*session), std::nullopt);
    EXPECT_EQ(mockCalls(scene.bus, gnome, QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("SetActive")),
              std::vector<QVariantList>{{true}});
    EXPECT_TRUE(mockCalls(scene.bus, freedesktop, freedesktopPath, QStringLiteral("SetActive")).empty());
}

TEST_F(DisplaySleepTest, ElseTheFreedesktopScreenSaver) {
    ASSERT_TRUE(startFreedesktop(true)) << scene.bus.unavailable().value_or("");
    start();
    EXPECT_EQ(sleepDisplay(*session), std::nullopt);
    EXPECT_EQ(mockCalls(scene.bus, freedesktop, freedesktopPath, QStringLiteral("SetActive")),
              std::vector<QVariantList>{{true}});
}

// GNOME's saver is absent, so calls to it fail with ServiceUnknown; the freedesktop saver returns
// false; and X11 either has no display or has no DPMS. The answer is ENOTSUP, and a single line
// lists all three reasons in the order they were tried.
TEST_F(DisplaySleepTest, WithNothingThatTakesItTheAnswerIsAFailureAndTheLogSaysWhy) {
    ASSERT_TRUE(startFreedesktop(false)) << scene.bus.unavailable().value_or("");
    PrivateXServer x;
    if (x.unavailable()) SKIP_WITHOUT_FAKE() << *x.unavailable();
    // Xvfb has no DPMS, so the X11 way is tried and fails too.
    for (const std::string& display : {std::string(), x.display()}) {
        SCOPED_TRACE("display \"" + display + "\"");
        // Each start logs its lookup line as texts[0], so clearing the log first makes texts[1]
        // this round's display failure.
        scene.log.texts.clear();
        start({.sessionId = "c1", .xDisplay = display});
        EXPECT_EQ(sleepDisplay(*session), (Failure{SystemError{ENOTSUP, "no screen saver on this desktop"}}));
        ASSERT_EQ(scene.log.texts.size(), 2u);
        const std::string& why = scene.log.texts[1];
        EXPECT_TRUE(
            why.starts_with("Cannot sleep the display: no screen saver on this desktop (org.gnome.ScreenSaver: "
                            "org.freedesktop.DBus.Error.ServiceUnknown"))
            << why;
        EXPECT_NE(why.find("; org.freedesktop.ScreenSaver: refused; X11: "), std::string::npos) << why;
        EXPECT_NE(why.find(display.empty() ? "X11: no display" : "X11: the X server has no DPMS"), std::string::npos)
            << why;
    }
}

// GNOME's lock settings from a schema of the test's own; the values come from the memory
// backend, never the machine's own settings.
class PasswordSettingTest : public LogindSessionLockTest {
protected:
    // A relocatable schema has no fixed path, and the backend reports it as not installed.
    std::string schemaFolder(const std::string& keys, bool relocatable = false) {
        return schemas.folderWith("org.gnome.desktop.screensaver", keys, relocatable);
    }

    PrivateSchemas schemas;
};

TEST_F(PasswordSettingTest, LinuxHasNoStatusText) {
    start({.sessionId = "c1", .schemaFolder = schemaFolder(schemaKey("lock-enabled", "b", "true"))});
    // On Linux the status text is always ENOTSUP, even though a schema is present.
    EXPECT_EQ(readStatus(*session), (Held<std::string>{SystemError{ENOTSUP, "no screen-lock status text on Linux"}}));
}

// lock-enabled maps to askForPassword as 1 or 0, and lock-delay passes through unchanged. The
// largest uint32, 4294967295, must come back whole, which an int32 could not hold.
TEST_F(PasswordSettingTest, GnomesSwitchAndDelayAsTheAskForPasswordValues) {
    struct Case {
        const char* enabled;
        const char* delay;
        std::int64_t ask;
        std::int64_t delayAnswer;
    };
    for (const Case& test :
         {Case{"true", "300", 1, 300}, Case{"false", "0", 0, 0}, Case{"true", "4294967295", 1, 4'294'967'295}}) {
        SCOPED_TRACE(std::string(test.enabled) + " " + test.delay);
        start({.sessionId = "c1",
               .schemaFolder = schemaFolder(schemaKey("lock-enabled", "b", test.enabled) +
                                            schemaKey("lock-delay", "u", test.delay))});
        EXPECT_EQ(readValue(*session, PasswordValue::askForPassword), Held<std::int64_t>(test.ask));
        EXPECT_EQ(readValue(*session, PasswordValue::askForPasswordDelay), Held<std::int64_t>(test.delayAnswer));
    }
}

// Values the user has set take precedence over the schema's defaults of true and 300; "uint32 42"
// spells out the type in GVariant text. After the reset, lock-enabled falls back to its default
// true, which reads as 1.
TEST_F(PasswordSettingTest, TheUsersOwnValuesWinOverTheDefaults) {
    const auto folder = schemaFolder(schemaKey("lock-enabled", "b", "true") + schemaKey("lock-delay", "u", "300"));
    setScreenSaverSetting(folder, "lock-enabled", "false");
    setScreenSaverSetting(folder, "lock-delay", "uint32 42");
    start({.sessionId = "c1", .schemaFolder = folder});
    EXPECT_EQ(readValue(*session, PasswordValue::askForPassword), Held<std::int64_t>(0));
    EXPECT_EQ(readValue(*session, PasswordValue::askForPasswordDelay), Held<std::int64_t>(42));
    resetScreenSaverSettings(folder);
    EXPECT_EQ(readValue(*session, PasswordValue::askForPassword), Held<std::int64_t>(1));
}

// A missing schema or a relocatable one gives ENOENT for both values. Keys of the wrong type (a
// string and an int32) give ENODATA for each key. A missing lock-delay fails only the delay, while
// lock-enabled still reads as 1.
TEST_F(PasswordSettingTest, ASchemaThatIsMissingOrNotGnomesGivesFailuresNotACrash) {
    const SystemError notInstalled{ENOENT, "GNOME's screen saver settings are not installed"};
    const SystemError noSwitch{ENODATA, "no usable lock-enabled setting"};
    const SystemError noDelay{ENODATA, "no usable lock-delay setting"};
    struct Case {
        const char* name;
        std::string folder;
        Held<std::int64_t> ask;
        Held<std::int64_t> delay;
    };
    const std::vector<Case> cases = {
        {"no schema", schemas.emptyFolder(), notInstalled, notInstalled},
        {"relocatable", schemaFolder(schemaKey("lock-enabled", "b", "true"), true), notInstalled, notInstalled},
        {"keys of other types",
         schemaFolder(schemaKey("lock-enabled", "s", "'yes'") + schemaKey("lock-delay", "i", "-5")), noSwitch, noDelay},
        {"a key missing", schemaFolder(schemaKey("lock-enabled", "b", "true")), 1, noDelay},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        start({.sessionId = "c1", .schemaFolder = test.folder});
        EXPECT_EQ(readValue(*session, PasswordValue::askForPassword), test.ask);
        EXPECT_EQ(readValue(*session, PasswordValue::askForPasswordDelay), test.delay);
    }
}

}  // namespace
