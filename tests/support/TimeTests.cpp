#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

#include "VelmorandCore/engine/LockStateMachine.hpp"
#include "VelmorandCore/link/EndedWarningMemory.hpp"
#include "VelmorandCore/link/HeadsUp.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;

namespace {

// The clocks never convert into one another, nor from a bare number.
static_assert(!std::is_convertible_v<double, Uptime> && !std::is_constructible_v<Uptime, double>);
static_assert(!std::is_convertible_v<ContinuousInstant, Uptime> && !std::is_constructible_v<Uptime, ContinuousInstant>);
static_assert(!std::is_convertible_v<Uptime, ContinuousInstant>);
static_assert(!std::is_convertible_v<Date, Uptime> && !std::is_convertible_v<Uptime, Date>);
static_assert(!std::is_convertible_v<double, Seconds>);

// So a call with the wrong kind of time does not compile.
using Handle = decltype(&LockStateMachine::handle);
static_assert(std::is_invocable_v<Handle, LockStateMachine&, const Event&, Uptime, std::optional<Seconds>>);
static_assert(!std::is_invocable_v<Handle, LockStateMachine&, const Event&, ContinuousInstant, std::optional<Seconds>>);
static_assert(!std::is_invocable_v<Handle, LockStateMachine&, const Event&, double, std::optional<Seconds>>);
static_assert(!std::is_invocable_v<Handle, LockStateMachine&, const Event&, Date, std::optional<Seconds>>);
static_assert(!std::is_invocable_v<Handle, LockStateMachine&, const Event&, Uptime, std::optional<double>>);

using Step = decltype(&HeadsUp::step);
static_assert(std::is_invocable_v<Step, HeadsUp&, const Status&, std::optional<double>, bool, Uptime>);
static_assert(!std::is_invocable_v<Step, HeadsUp&, const Status&, std::optional<double>, bool, Date>);
static_assert(!std::is_invocable_v<Step, HeadsUp&, const Status&, std::optional<double>, bool, double>);

using Matches = decltype(&EndedWarningMemory::matches);
static_assert(std::is_invocable_v<Matches, EndedWarningMemory&, std::uint16_t, Date>);
static_assert(!std::is_invocable_v<Matches, EndedWarningMemory&, std::uint16_t, double>);
static_assert(!std::is_invocable_v<Matches, EndedWarningMemory&, std::uint16_t, Uptime>);

// A date moves only by a span, and two dates are a span apart.
template <class T>
concept AddsToDate = requires(Date date, T value) {
    date + value;
};
static_assert(AddsToDate<Seconds> && !AddsToDate<double> && !AddsToDate<int>);
static_assert(std::is_same_v<decltype(Date{} - Date{}), Seconds>);

}  // namespace

TEST(Time, DatesMoveBySpans) {
    const Date noon{800'000'000};
    EXPECT_EQ(noon + oneDay, Date{800'086'400});
    EXPECT_EQ(noon - 0.5s, Date{799'999'999.5});
    EXPECT_EQ((noon + oneWeek) - noon, 7 * oneDay);
    EXPECT_EQ(fourteenDays, 2 * oneWeek);
}

TEST(Time, UptimeAtTheEdges) {
    EXPECT_EQ(uptimeSeconds(uptimeAt(12.5)), 12.5);
    EXPECT_EQ(uptimeAt(10) + 2.5s, uptimeAt(12.5));
    EXPECT_EQ(uptimeAt(12.5) - uptimeAt(10), 2.5s);
}
