/*
 * Contract tests run against both login-item backends through the shared harness. An item starts
 * off, and enable and disable each return no failure while they flip isEnabled, even when
 * repeated. Once the harness breaks the login item, enable returns a failure with non-empty text
 * and leaves the item off.
 */
#include <gtest/gtest.h>

#include "platform/PlatformHarness.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

class LoginItemContract : public ContractTest {
protected:
    LoginItem& item = harness->loginItem();
};

TEST_P(LoginItemContract, EnableAndDisable) {
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(item.disable());  // nothing to do is no failure
    EXPECT_FALSE(item.enable());
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(item.enable());
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(item.disable());
    EXPECT_FALSE(item.isEnabled());
}

TEST_P(LoginItemContract, AFailureGivesTheSystemsReasonAndLeavesItOff) {
    harness->breakLoginItem();
    const auto failure = item.enable();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->text.empty());
    EXPECT_FALSE(item.isEnabled());
    // While the item is broken, disable also reports a failure, although the item is already off;
    // in EnableAndDisable that same call was a harmless no-op.
    EXPECT_TRUE(item.disable());
}

INSTANTIATE_FOR_BOTH_BACKENDS(LoginItemContract);
