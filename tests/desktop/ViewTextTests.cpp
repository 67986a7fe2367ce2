#include "Velmorand/views/qt/ViewText.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Velmorand {
namespace {

TEST(ViewText, OutsideTextIsShownAsItStands) {
    const std::unique_ptr<QLabel> label(plainLabel("<b>A&B</b>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>A&B</b>"));
    EXPECT_EQ(buttonTitle("Forget A&B"), QStringLiteral("Forget A&&B"));
    EXPECT_EQ(qtText("Ünïcode ’"), QString::fromUtf8("Ünïcode ’"));
}

}  // namespace
}  // namespace Velmorand
