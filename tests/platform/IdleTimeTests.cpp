/*
 * Tests the Linux idle-time backend on a private D-Bus and, where one can run, a private X server,
 * with a clock that moves only when a test advances it. An `IdleRig` builds the backend and waits
 * for it to pick a source: mutter's monitor first, then an X11 display, then logind's idle hint,
 * or none. The tests change what the fakes answer and poll `secondsSinceInput`. Plain functions
 * that turn a logind hint into an idle time and choose the X11 display are tested case by case.
 */
#include <gtest/gtest.h>

#include <QVariantMap>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/LinuxIdleTime.hpp"
#include "Platform/linux/LogindIdleHint.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/X11SessionDisplay.hpp"
#include "common/MissingFake.hpp"
#include "platform/IdleTimeFakes.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/PrivateXServer.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;
using VelmorandCore::uptimeAt;

namespace {

// The backend on a private bus that plays both buses, its clock held still.
struct IdleRig {
    // Both bus connections come from the one private bus, which plays both the session and the
    // system bus.
    explicit IdleRig(PrivateBus& bus, std::optional<std::string> x11Display = std::nullopt)
        : idle(loop, clock, log, bus.connect(), bus.connect(), std::move(x11Display)) {}

    IdleSource picked() {
        EXPECT_TRUE(runQtUntil([&] { return idle.source().has_value(); }));
        // Gives none when no source is picked within the wait, so the comparison fails cleanly.
        return idle.source().value_or(IdleSource::none);
    }
    bool idleBecomes(std::optional<Seconds> expected) {
        return runQtUntil([&] { return idle.secondsSinceInput() == expected; });
    }

    HeldClock clock;
    QtMainLoop loop;
    LogLines log;
    LinuxIdleTime idle;
};

void setIdleHint(PrivateBus& bus, bool hint, qulonglong sinceMicroseconds) {
    // The mock publishes these as the properties of logind's manager; the time is in microseconds
    // of monotonic time.
    const QVariantMap properties{{QStringLiteral("IdleHint"), hint},
                                 {QStringLiteral("IdleSinceHintMonotonic"), sinceMicroseconds}};
    bus.call(logind::service, logind::managerPath, QStringLiteral("org.freedesktop.DBus.Mock"),
             QStringLiteral("UpdateProperties"), {logind::managerInterface, properties});
}

}  // namespace

TEST(LinuxIdleTime, MutterAnswerPlusTheUptimeSinceIt) {
    PrivateBus bus;
    FakeMutterIdleMonitor mutter(bus);
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    // 4200 ms reads as 4.2 s.
    mutter.answer(4200);
    IdleRig rig(bus);
    ASSERT_EQ(rig.picked(), IdleSource::mutter);
    EXPECT_EQ(rig.idle.secondsSinceInput(), Seconds(4.2));
    // The clock is held still, so the idle time is exactly the answer plus the 3 s of uptime since
    // it: 4.2 + 3 = 7.2.
    rig.clock.advance(Seconds(3));
    EXPECT_EQ(rig.idle.secondsSinceInput(), Seconds(7.2));
    // Each second the monitor is asked again: new input shows.
    mutter.answer(500);
    EXPECT_TRUE(rig.idleBecomes(Seconds(0.5)));
    mutter.stop();
    // A monitor that leaves the bus makes the idle time unknown.
    EXPECT_TRUE(rig.idleBecomes(std::nullopt));
    // The chosen source is logged once.
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{"velmorand/idle: idle time from mutter"}));
}

TEST(LinuxIdleTime, MutterIsPreferredEvenInAnX11Session) {
    PrivateXServer x;
    if (x.unavailable()) SKIP_WITHOUT_FAKE() << *x.unavailable();
    PrivateBus bus;
    FakeMutterIdleMonitor mutter(bus);
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    mutter.answer(1000);
    IdleRig rig(bus, x.display());
    EXPECT_EQ(rig.picked(), IdleSource::mutter);
    EXPECT_EQ(rig.idle.secondsSinceInput(), Seconds(1));
}

TEST(LinuxIdleTime, AMonitorThatAnswersInAnotherShapeIsPassedOver) {
    PrivateBus bus;
    FakeMutterIdleMonitor mutter(bus);
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    // A string, a 32-bit integer and no return value: none has the expected shape, so each is
    // passed over.
    const std::pair<const char*, const char*> shapes[] = {{"s", "ret = '4200'"}, {"u", "ret = 4200"}, {"", ""}};
    for (const auto& [signature, code] : shapes) {
        SCOPED_TRACE(signature);
        // Each shape replaces the method and is seen by a new rig.
        mutter.define(signature, code);
        IdleRig rig(bus);
        EXPECT_EQ(rig.picked(), IdleSource::none);
        EXPECT_EQ(rig.idle.secondsSinceInput(), std::nullopt);
    }
}

TEST(LinuxIdleTime, WithoutMutterAnX11SessionAsksTheXServerAndOutlivesIt) {
    // Held in an optional so that the server can be shut down while the backend still runs.
    std::optional<PrivateXServer> x(std::in_place);
    if (x->unavailable()) SKIP_WITHOUT_FAKE() << *x->unavailable();
    PrivateBus bus;
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    IdleRig rig(bus, x->display());
    ASSERT_EQ(rig.picked(), IdleSource::x11);
    const auto idle = rig.idle.secondsSinceInput();
    ASSERT_TRUE(idle);
    EXPECT_GE(*idle, Seconds(0));
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{"velmorand/idle: idle time from x11"}));
    // Xlib would end the process when its server goes away; here the idle time becomes unknown.
    x.reset();
    EXPECT_TRUE(rig.idleBecomes(std::nullopt));
}

TEST(LinuxIdleTime, LogindGivesTheIdleTimeOnlyWhileItsHintIsSet) {
    PrivateBus bus;
    bus.startMock({"--system", "--template", "logind"}, logind::service);
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    // No X server answers at ":65000", so the choice falls through to logind.
    IdleRig rig(bus, ":65000");  // an X display that is not there is passed over
    // Uptime becomes 1000 s; a hint since 990,000,000 µs (990 s) then gives 10 s of idle time.
    rig.clock.advance(Seconds(1000));
    ASSERT_EQ(rig.picked(), IdleSource::logind);
    EXPECT_EQ(rig.idle.secondsSinceInput(), std::nullopt);
    setIdleHint(bus, true, 990'000'000);
    EXPECT_TRUE(rig.idleBecomes(Seconds(10)));
    // Two more seconds give 12 s.
    rig.clock.advance(Seconds(2));
    EXPECT_EQ(rig.idle.secondsSinceInput(), Seconds(12));
    setIdleHint(bus, false, 990'000'000);
    EXPECT_TRUE(rig.idleBecomes(std::nullopt));
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{"velmorand/idle: idle time from logind"}));
}

TEST(LinuxIdleTime, NoSourceAtAllIsNone) {
    PrivateBus bus;
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    IdleRig rig(bus, ":65000");
    EXPECT_EQ(rig.picked(), IdleSource::none);
    EXPECT_EQ(rig.idle.secondsSinceInput(), std::nullopt);
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{"velmorand/idle: idle time from none"}));
}

TEST(LogindIdleHint, TheIdleTimeCountsFromWhenTheHintWasSet) {
    struct Case {
        bool hint;
        std::uint64_t sinceMicroseconds;
        std::optional<double> idle;
    };
    // Against an uptime of 1000 s: 990 s gives 10 s and 1000 s gives 0, while an unset hint, a
    // zero time, a time after now or the largest value all give none.
    const Case cases[] = {
        {true, 990'000'000, 10},
        {true, 1'000'000'000, 0},
        {false, 990'000'000, std::nullopt},
        {true, 0, std::nullopt},              // never set
        {true, 1'000'000'001, std::nullopt},  // after now
        {true, UINT64_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hint) + " " + std::to_string(c.sinceMicroseconds));
        const auto idle = idleFromHint(c.hint, c.sinceMicroseconds, uptimeAt(1000));
        EXPECT_EQ(idle, c.idle ? std::optional(Seconds(*c.idle)) : std::nullopt);
    }
}

TEST(X11SessionDisplay, OnlyAnX11SessionHasADisplayToAsk) {
    struct Case {
        SessionVariables session;
        std::optional<std::string> display;
    };
    // A session typed x11 needs a display. A Wayland session never asks X, and neither does an
    // untyped session with a Wayland display. An untyped or tty session with only a display does
    // use it.
    const Case cases[] = {
        {{.sessionType = "x11", .display = ":0"}, ":0"},
        {{.sessionType = "x11", .display = ":0", .waylandDisplay = "wayland-0"}, ":0"},
        {{.sessionType = "wayland", .display = ":0", .waylandDisplay = "wayland-0"}, std::nullopt},
        {{.sessionType = "wayland", .display = ":0"}, std::nullopt},
        {{.sessionType = "x11"}, std::nullopt},
        {{.display = ":1"}, ":1"},
        {{.sessionType = "tty", .display = ":1"}, ":1"},
        {{.display = ":1", .waylandDisplay = "wayland-0"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session.sessionType + "|" + c.session.display + "|" + c.session.waylandDisplay);
        EXPECT_EQ(x11SessionDisplay(c.session), c.display);
    }
}
