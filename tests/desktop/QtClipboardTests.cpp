/*
 * Checks that QtClipboard's setText replaces rich clipboard contents with plain text alone, leaves
 * the selection buffer as it was, and empties the clipboard when given an empty string. It skips
 * when the desktop session reports itself unavailable.
 */
#include "Platform/linux/QtClipboard.hpp"
#include "common/MissingFake.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "desktop/DesktopSession.hpp"

namespace Velmorand::test {

namespace {

TEST(QtClipboard, ReplacesWhateverTheClipboardHeldWithPlainText) {
    if (auto reason = DesktopSession::current().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    QClipboard& clipboard = *QGuiApplication::clipboard();
    // setMimeData hands this object to the clipboard, which takes ownership.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>earlier</b>"));
    rich->setText(QStringLiteral("earlier"));
    clipboard.setMimeData(rich);
    // Selection is touched only where the platform supports it.
    if (clipboard.supportsSelection())
        clipboard.setText(QStringLiteral("what the user selected"), QClipboard::Selection);

    QtClipboard ours;
    // Markup characters and a non-ASCII mark must survive verbatim as plain text.
    const std::string report = "Velmorand problem report\n<b>A&B</b> ✓\n";
    ours.setText(report);
    EXPECT_EQ(clipboard.text().toStdString(), report);
    // Nothing of the earlier content is left for a paste to prefer.
    EXPECT_FALSE(clipboard.mimeData()->hasHtml());
    if (clipboard.supportsSelection()) {
        EXPECT_EQ(clipboard.text(QClipboard::Selection), QStringLiteral("what the user selected"));
    }

    ours.setText("");
    EXPECT_TRUE(clipboard.text().isEmpty());
}

}  // namespace

}  // namespace Velmorand::test
