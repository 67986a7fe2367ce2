#include "Velmorand/views/HeadsUpCardPresenter.hpp"

#include <gtest/gtest.h>

namespace Velmorand {
namespace {

using VelmorandCore::MacWarningCard;
using Headline = MacWarningCard::Headline;
using Hint = MacWarningCard::Hint;

TEST(HeadsUpCardPresenter, TextsOfEachCard) {
    struct Case {
        MacWarningCard card;
        const char* headline;
        const char* hint;
    };
    const Case cases[] = {
        {{Headline::lockingIn(5), Hint::iPhoneMoving}, "Locking in 5 s", "Your iPhone is moving away."},
        {{Headline::lockingIn(1), Hint::iPhoneMoving}, "Locking in 1 s", "Your iPhone is moving away."},
        {{Headline::lockingNow(), Hint::touchToStay}, "Locking now", "Touch the keyboard or trackpad to stay."},
        {{Headline::maySoon(), Hint::iPhoneMoving}, "Your computer may lock soon", "Your iPhone is moving away."},
    };
    for (const auto& c : cases) {
        const auto look = headsUpCardLook(c.card, false);
        EXPECT_EQ(look.headline, c.headline);
        EXPECT_EQ(look.hint, c.hint);
        EXPECT_EQ(look.accessibleName, std::string(c.headline) + ". " + c.hint);
        EXPECT_EQ(look.button, "I’m here");
        EXPECT_EQ(look.buttonHint, "Tells Velmorand you are at your computer.");
    }
}

TEST(HeadsUpCardPresenter, HighContrastMakesTheCardOpaqueWithAStrongBorder) {
    const MacWarningCard card{Headline::lockingIn(5), Hint::iPhoneMoving};
    const auto plain = headsUpCardLook(card, false);
    const auto strong = headsUpCardLook(card, true);
    EXPECT_LT(plain.backgroundOpacity, 1.0);
    EXPECT_EQ(plain.borderOpacity, 0.08);
    EXPECT_EQ(plain.borderWidth, 0.5);
    EXPECT_EQ(strong.backgroundOpacity, 1.0);
    EXPECT_EQ(strong.borderOpacity, 0.6);
    EXPECT_EQ(strong.borderWidth, 1.5);
    EXPECT_EQ(strong.headline, plain.headline);
}

}  // namespace
}  // namespace Velmorand
