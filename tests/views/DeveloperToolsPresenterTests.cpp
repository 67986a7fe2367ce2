#include "Velmorand/views/DeveloperToolsPresenter.hpp"

#include <gtest/gtest.h>

namespace Velmorand {
namespace {

using Link = PhoneScanner::Link;

TEST(DeveloperToolsPresenter, TheTestLockCardNeedsThePhoneOnTheLink) {
    for (const Link link : {Link::unknown, Link::bluetoothOff, Link::unauthorized, Link::unsupported, Link::notPaired,
                            Link::scanning, Link::connecting}) {
        EXPECT_FALSE(DeveloperToolsPresenter::state(true, link, std::nullopt).testLockCardEnabled)
            << VelmorandCore::toText(link);
    }
    EXPECT_TRUE(DeveloperToolsPresenter::state(true, Link::connected, std::nullopt).testLockCardEnabled);
}

TEST(DeveloperToolsPresenter, TheRowSaysWhetherItIsOpenAndTheOutcomeShowsOnlyWhenSet) {
    EXPECT_EQ(DeveloperToolsPresenter::state(false, Link::connected, std::nullopt),
              (DeveloperToolsPresenter::State{.disclosure = "Collapsed", .testLockCardEnabled = true}));
    EXPECT_EQ(DeveloperToolsPresenter::state(true, Link::scanning, "Locked with the session lock."),
              (DeveloperToolsPresenter::State{.disclosure = "Expanded", .outcome = "Locked with the session lock."}));
}

}  // namespace
}  // namespace Velmorand
