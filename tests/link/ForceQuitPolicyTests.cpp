/*
 * Tests ForceQuitPolicy as a value type: `canArm` over its four conditions, `plan(event)`, and
 * equality of events and plans. `plan` both returns a plan and updates the policy's own flags, so
 * each case checks the result and the policy state after the call. A plan pairs an optional delay
 * with a flag: a delay means schedule after that interval, `nullopt` means cancel. The flag marks
 * the plans the guard tests show as a `removeDelivered` call before the schedule or cancel.
 */
#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/link/ForceQuitPolicy.hpp"

using namespace VelmorandCore;

namespace {

using Event = ForceQuitPolicy::Event;
using Plan = ForceQuitPolicy::Plan;

constexpr Seconds grace{300};
const Plan arm{grace, false};
const Plan armAndClear{grace, true};
const Plan cancel{std::nullopt, false};
const Plan cancelAndClear{std::nullopt, true};

// The armable state has every condition met and no pause.
ForceQuitPolicy armable() { return {grace, false, true, true, true}; }
// Matches a guard built with default options: 300-second grace, nothing known yet.
ForceQuitPolicy fresh() { return {grace, false, false, false, false}; }

}  // namespace

TEST(ForceQuitPolicy, ArmsOnlyWhenAllFourConditionsHold) {
    EXPECT_TRUE(armable().canArm());
    // Breaks exactly one condition per pass, so each one on its own is shown to block arming.
    for (int i = 0; i < 4; ++i) {
        auto policy = armable();
        if (i == 0) policy.isPaused = true;
        if (i == 1) policy.isBluetoothOn = false;
        if (i == 2) policy.isPermitted = false;
        if (i == 3) policy.isMacPresent = false;
        EXPECT_FALSE(policy.canArm()) << i;
    }
    // The standard interval equals the 300 seconds that a guard with default options uses.
    EXPECT_EQ(ForceQuitPolicy::standardGraceInterval, Seconds(300));
}

TEST(ForceQuitPolicy, EachEventSetsItsConditionsAndPlans) {
    struct Case {
        const char* name;
        ForceQuitPolicy before;
        Event event;
        Plan plan;
        ForceQuitPolicy after;
    };
    auto notPresent = armable();
    notPresent.isMacPresent = false;
    auto paused = armable();
    paused.isPaused = true;
    auto bluetoothOff = armable();
    bluetoothOff.isBluetoothOn = false;
    // Turning Bluetooth off also forgets the computer, so this state lacks both conditions.
    bluetoothOff.isMacPresent = false;
    auto refused = armable();
    refused.isPermitted = false;
    auto onlyMac = fresh();
    onlyMac.isMacPresent = true;

    // The clear flag is set when an event moves the policy from not armable to armable, and on
    // every app activation; staying armable gives a plain arm.
    const Case cases[] = {
        {"first alive after launch arms nothing", fresh(), Event::heartbeat(Heartbeat::alive), cancel, onlyMac},
        {"alive makes it armable", notPresent, Event::heartbeat(Heartbeat::alive), armAndClear, armable()},
        {"alive keeps it armed", armable(), Event::heartbeat(Heartbeat::alive), arm, armable()},
        {"macLocked re-arms", armable(), Event::heartbeat(Heartbeat::macLocked), arm, armable()},
        {"macLocked makes the computer present", notPresent, Event::heartbeat(Heartbeat::macLocked), armAndClear,
         armable()},
        {"standing down", armable(), Event::heartbeat(Heartbeat::standingDown), cancel, notPresent},
        {"disconnected", armable(), Event::macDisconnected(), cancel, notPresent},
        {"Bluetooth off forgets the computer", armable(), Event::bluetoothChanged(false), cancel, bluetoothOff},
        {"Bluetooth on without a computer", bluetoothOff, Event::bluetoothChanged(true), cancel, notPresent},
        {"paused", armable(), Event::pauseChanged(true), cancel, paused},
        {"pause ends", paused, Event::pauseChanged(false), armAndClear, armable()},
        {"permission taken", armable(), Event::permissionChanged(false), cancel, refused},
        {"permission given", refused, Event::permissionChanged(true), armAndClear, armable()},
        {"permission given again", armable(), Event::permissionChanged(true), arm, armable()},
        {"opened while armable", armable(), Event::appBecameActive(), armAndClear, armable()},
        {"opened while not", notPresent, Event::appBecameActive(), cancelAndClear, notPresent},
    };
    // The policy is a copy of `before`, because `plan` changes it in place.
    for (const auto& c : cases) {
        auto policy = c.before;
        EXPECT_EQ(policy.plan(c.event), c.plan) << c.name;
        EXPECT_EQ(policy, c.after) << c.name;
    }
}

TEST(ForceQuitPolicy, PlanUsesTheGraceInterval) {
    // The computer starts absent here, so the alive heartbeat both arms and clears, using the
    // 42-second grace rather than the standard one.
    ForceQuitPolicy policy{Seconds(42), false, true, true, false};
    EXPECT_EQ(policy.plan(Event::heartbeat(Heartbeat::alive)), (Plan{Seconds(42), true}));
}

TEST(ForceQuitPolicy, EventsCompareByCaseAndPayload) {
    EXPECT_EQ(Event::pauseChanged(true), Event::pauseChanged(true));
    EXPECT_NE(Event::pauseChanged(true), Event::pauseChanged(false));
    EXPECT_NE(Event::pauseChanged(true), Event::bluetoothChanged(true));
    EXPECT_NE(Event::heartbeat(Heartbeat::alive), Event::heartbeat(Heartbeat::macLocked));
    EXPECT_EQ(Event::macDisconnected(), Event::macDisconnected());
    EXPECT_EQ(Event::heartbeat(Heartbeat::macLocked).heartbeatValue(), Heartbeat::macLocked);
    // Events that carry no heartbeat report `nullopt` rather than a default value.
    EXPECT_EQ(Event::appBecameActive().heartbeatValue(), std::nullopt);
    EXPECT_EQ((Plan{std::nullopt, false}), cancel);
    EXPECT_NE(arm, armAndClear);
}
