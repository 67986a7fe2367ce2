#include "Velmorand/views/ForgetPhoneRowPresenter.hpp"

#include <gtest/gtest.h>

namespace Velmorand {
namespace {

TEST(ForgetPhoneRowPresenter, TheNameFillsButtonAndTitleButNeverTheConfirmation) {
    struct Case {
        std::optional<std::string> name;
        const char* button;
        const char* title;
    };
    const Case cases[] = {
        {"Work iPhone", "Forget Work iPhone", "Forget Work iPhone?"},
        {std::nullopt, "Forget iPhone", "Forget iPhone?"},
        {"", "Forget iPhone", "Forget iPhone?"},           // a name stored empty is no name
        {"%@ 100%", "Forget %@ 100%", "Forget %@ 100%?"},  // filled once: a placeholder in a name stays
    };
    for (const auto& c : cases) {
        const auto texts = ForgetPhoneRowPresenter::texts(c.name);
        EXPECT_EQ(texts.button, c.button);
        EXPECT_EQ(texts.dialogTitle, c.title);
        EXPECT_EQ(texts.confirm, "Forget iPhone");
    }
}

}  // namespace
}  // namespace Velmorand
