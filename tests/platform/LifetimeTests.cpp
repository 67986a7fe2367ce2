/*
 * Checks that a callable wrapped by Lifetime::guard runs only while its Lifetime lives, that a
 * witness taken from the Lifetime reports whether it is still alive, and that the wrapper keeps
 * the callable's own mutable state and passes move-only arguments through.
 */
#include "Platform/Lifetime.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velmorand {
namespace {

TEST(Lifetime, AGuardedCallbackRunsOnlyWhileItsOwnerLives) {
    auto owner = std::make_optional<Lifetime>();
    int calls = 0;
    std::function<void(int)> callback = owner->guard([&](int n) { calls += n; });
    auto witness = owner->witness();

    callback(2);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(witness.alive());

    // Destroying the owner through the optional is what turns later calls into no-ops, so calls
    // stays 2 after callback(5).
    owner.reset();
    callback(5);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(witness.alive());
}

TEST(Lifetime, AGuardedCallbackKeepsItsStateAndForwardsMoveOnlyArguments) {
    Lifetime owner;
    int total = 0;
    // seen lives inside the wrapped lambda, so it must survive across calls: 3, then 3 + 4 = 7.
    auto counter = owner.guard([&, seen = 0](std::unique_ptr<int> n) mutable { total = (seen += *n); });
    counter(std::make_unique<int>(3));
    counter(std::make_unique<int>(4));
    EXPECT_EQ(total, 7);
}

}  // namespace
}  // namespace Velmorand
