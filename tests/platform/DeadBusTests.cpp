/*
 * Shows how bus calls and the Linux backends behave when the bus addresses lead nowhere, and how a
 * call that is never answered times out. A helper runs any callback-taking operation, checks that
 * it does not answer inside the call, and then spins Qt's loop up to a generous limit. On a dead
 * bus, a call answers Disconnected, naming the address and the environment variable. In the same
 * state the Bluetooth central is unsupported, the session lock gives reasons it cannot act, idle
 * time is unknown, and every lock decision in a row still ends with a status line.
 */
#include <gtest/gtest.h>

#include <QDBusError>
#include <QDBusVirtualObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/BlueZCentral.hpp"
#include "Platform/linux/DBusKeepAwake.hpp"
#include "Platform/linux/DBusReply.hpp"
#include "Platform/linux/GetrandomRandomSource.hpp"
#include "Platform/linux/LinuxClock.hpp"
#include "Platform/linux/LinuxIdleTime.hpp"
#include "Platform/linux/LogindSessionLock.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/MissingFake.hpp"
#include "common/NoLearning.hpp"
#include "platform/DeadBus.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"
#include "platform/RecordingBleDelegate.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

// Far above every time-out: a port that answers does so well before.
constexpr auto generous = std::chrono::seconds(30);

// This is Qt's name for the Disconnected error, matched against both replies and log lines.
const QString disconnected = QDBusError::errorString(QDBusError::Disconnected);

// Runs Qt's loop until `ask` has answered, which it must not do inside the call.
template <class Answer>
std::optional<Answer> answerOf(const std::function<void(std::function<void(Answer)>)>& ask) {
    std::optional<Answer> answer;
    ask([&](Answer given) { answer = std::move(given); });
    // An answer given inside the call would reach the caller before the call had returned, so it
    // must come on a later turn of the loop.
    EXPECT_FALSE(answer.has_value()) << "answered inside the call";
    EXPECT_TRUE(runQtUntil([&] { return answer.has_value(); }, generous)) << "never answered";
    return answer;
}

QDBusMessage callOn(QDBusConnection bus, const QDBusMessage& call, int timeoutMs = ordinaryCallTimeoutMs) {
    // callAsync gets a local QObject as its context, and that object lives until answerOf has the
    // answer.
    QObject context;
    // A call that never answered gives a default-constructed QDBusMessage.
    return answerOf<QDBusMessage>([&](auto done) { callAsync(bus, context, call, std::move(done), timeoutMs); })
        .value_or(QDBusMessage());
}

QDBusMessage waitCall(const QString& service, const QString& path) {
    // The interface and method need not exist: a dead bus fails before any delivery, and the
    // silent object takes any call.
    return QDBusMessage::createMethodCall(service, path, QStringLiteral("org.velmorand.Test"), QStringLiteral("Wait"));
}

// Takes every call and never answers, as a hung service does.
class SilentObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true claims each message as handled, so no error reply is sent and the caller
    // waits out its time-out.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

TEST(DBusCall, OnADeadBusAnswersDisconnectedWithTheCauseOnALaterTurn) {
    DeadBus dead;
    const auto reply = callOn(dead.connect(), waitCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/")));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), disconnected);
    EXPECT_NE(reply.errorMessage().indexOf(QStringLiteral("/nonexistent/velmorand/bus")), -1) << errorText(reply);
    EXPECT_NE(reply.errorMessage().indexOf(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), -1) << errorText(reply);
}

TEST(DBusCall, ACallNobodyAnswersFailsAtItsTimeOut) {
    PrivateBus bus;
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    SilentObject silent;
    ASSERT_TRUE(bus.control().registerVirtualObject(QStringLiteral("/silent"), &silent));
    // A 200 ms time-out in place of the ordinary one keeps the test short; the target is the
    // control connection's unique name.
    const auto reply = callOn(bus.connect(), waitCall(bus.control().baseService(), QStringLiteral("/silent")), 200);
    EXPECT_EQ(reply.errorName(), QDBusError::errorString(QDBusError::NoReply)) << errorText(reply);
    // The object is unregistered before silent goes out of scope.
    bus.control().unregisterObject(QStringLiteral("/silent"));
}

// The backends as a stale bus address leaves them: both buses lead nowhere.
class DeadBusBackend : public ::testing::Test {
protected:
    LogindSessionLock::Environment noDesktop{.sessionId = "c1", .schemaFolder = "/nonexistent/velmorand/schemas"};

    DeadBus dead;
    QtMainLoop loop;
    LogLines log;
};

TEST_F(DeadBusBackend, TheBluetoothCentralIsUnsupported) {
    BlueZCentral central(dead.connect(), loop, log);
    RecordingBleDelegate delegate(central);
    central.start(delegate);
    // The first recorded delegate line marks the point where the central has settled its state.
    ASSERT_TRUE(runQtUntil([&] { return !delegate.lines.empty(); }, generous));
    EXPECT_EQ(central.state(), BleCentralState::unsupported);
    EXPECT_TRUE(log.has(disconnected.toStdString())) << ::testing::PrintToString(log.lines);
}

TEST_F(DeadBusBackend, TheSessionLockSaysWhyItCannotLockOrSleepTheDisplay) {
    LogindSessionLock session(dead.connect(), dead.connect(), loop, log, noDesktop);
    const auto locked = answerOf<Failure>([&](auto done) { session.lockSessionNow(std::move(done)); });
    // The answer is an optional error: locked must hold one, and *locked true means a reason was
    // given.
    ASSERT_TRUE(locked && *locked);
    EXPECT_EQ(locked->value().text, "no login session");
    const auto slept = answerOf<Failure>([&](auto done) { session.sleepDisplay(std::move(done)); });
    ASSERT_TRUE(slept && *slept);
    EXPECT_EQ(slept->value().text, "no screen saver on this desktop");
    // The log says why, for the user to act on.
    EXPECT_EQ(log.count(disconnected.toStdString()), 2) << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(session.isLocked());
}

TEST_F(DeadBusBackend, IdleTimeIsUnknown) {
    LinuxClock clock;
    LinuxIdleTime idle(loop, clock, log, dead.connect(), dead.connect(), std::nullopt);
    // The idle source is settled asynchronously; with none, the seconds since the last input
    // cannot be known.
    ASSERT_TRUE(runQtUntil([&] { return idle.source().has_value(); }, generous));
    EXPECT_EQ(idle.source(), IdleSource::none);
    EXPECT_EQ(idle.secondsSinceInput(), std::nullopt);
}

// Subscriptions go to an event source that nothing fires, and sleep holds are empty.
struct NoSystemEvents final : SystemEvents {
    VelmorandCore::Subscription subscribe(std::function<void(SystemEvent)> handler) override {
        return source.subscribe(std::move(handler));
    }
    SleepHold holdSleep() override { return {}; }
    EventSource<SystemEvent> source;
};

// Reports the login item as disabled, and enabling or disabling it always succeeds.
struct NoLoginItem final : LoginItem {
    bool isEnabled() const override { return false; }
    Failure enable() override { return std::nullopt; }
    Failure disable() override { return std::nullopt; }
};

// Discards every debug line.
struct DebugLines final : DebugLogWriter {
    void write(std::string_view) override {}
};

TEST_F(DeadBusBackend, EachLockDecisionInARowEndsWithAStatusLine) {
    LogindSessionLock session(dead.connect(), dead.connect(), loop, log, noDesktop);
    LinuxClock clock;
    GetrandomRandomSource random;
    NoSystemEvents events;
    VelmorandCore::InMemoryKeyValueStore defaults;
    NoLoginItem loginItem;
    Preferences preferences(defaults, loginItem);
    // The monitor reads time from the real clock's uptime.
    VelmorandCore::ProximityMonitor monitor(VelmorandCore::Settings::standard(),
                                            VelmorandCore::FastDropRule::standard(),
                                            VelmorandCore::IdleLockRule::standard(), [&] { return clock.uptime(); });
    DebugLines debugLog;
    RecordingDiagnostics diagnostics;
    test::NoLearning learning;
    DBusKeepAwake keepAwake(dead.connect(), dead.connect(), log);
    LockCoordinator coordinator({
        .clock = clock,
        .loop = loop,
        .session = session,
        .system = events,
        .random = random,
        .keepAwake = keepAwake,
        .defaults = defaults,
        .preferences = preferences,
        .monitor = monitor,
        .debugLog = debugLog,
        .diagnostics = diagnostics,
        .learning = learning,
        .timeText = mediumTimeFormatter("en_US", "UTC"),
        .shortTimeText = shortTimeFormatter("en_US", "UTC"),
    });
    std::vector<std::string> statuses;
    // The watch must stay alive for the loop, and only non-empty status lines are recorded.
    const auto watch = coordinator.lastOutcome().observe([&](const std::optional<std::string>& line) {
        if (line) statuses.push_back(*line);
    });
    // Two decisions in a row: the second must also end with a status, so a failed first lock
    // cannot leave the coordinator stuck locking.
    for (const auto reason : {VelmorandCore::LockReason::signalFar, VelmorandCore::LockReason::connectionLost}) {
        const auto before = statuses.size();
        coordinator.handleLockDecision(reason);
        ASSERT_TRUE(runQtUntil([&] { return statuses.size() > before; }, generous));
        EXPECT_NE(statuses.back().find("The session lock is not available: no login session."), std::string::npos)
            << statuses.back();
        // After each decision, the last lock is marked failed, and no lock is left in progress.
        EXPECT_TRUE(coordinator.lastLockFailed().value());
        EXPECT_FALSE(coordinator.isLocking().value());
    }
    // Diagnostics hold one "lock decided" event for each decision.
    EXPECT_EQ(diagnostics.withEvent("lock decided").size(), 2u);
}

}  // namespace
