/*
 * Checks that the Qt-backed opener passes links to the desktop exactly as given and refuses text
 * that is not a valid URL. Each test registers a SchemeHandler as Qt's handler for a scheme, so
 * QDesktopServices delivers the URL to its take slot instead of to a real program. The recorded
 * text is then compared with what was opened. Each handler unregisters in its destructor, so a
 * test's handlers are gone before the next test registers its own.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <string>
#include <vector>

#include "Platform/linux/QtUrlOpener.hpp"
#include "Velmorand/shell/MailtoLink.hpp"

using namespace Velmorand;

namespace {

// Stands in for the desktop's handler of a scheme: Qt's desktop services hand it the URL they
// would have handed the desktop.
class SchemeHandler final : public QObject {
    Q_OBJECT
public:
    explicit SchemeHandler(QString scheme) : scheme_(std::move(scheme)) {
        // Qt finds the slot by the name "take", so renaming the slot without changing this string
        // stops delivery.
        QDesktopServices::setUrlHandler(scheme_, this, "take");
    }
    ~SchemeHandler() override { QDesktopServices::unsetUrlHandler(scheme_); }
    std::vector<std::string> taken;

public Q_SLOTS:
    // The encoded form is recorded so it can be compared byte for byte with the text passed to
    // open.
    void take(const QUrl& url) { taken.push_back(url.toEncoded().toStdString()); }

private:
    QString scheme_;
};

// Mixes punctuation, a non-ASCII letter, CRLF and every byte value from 1 to 255, to stress the
// escaping in mailtoLink.
std::string everyByte() {
    std::string text = "Crash & burn #2 = 100% \"quoted\" ümlaut\r\n";
    for (int byte = 1; byte < 256; ++byte) text += static_cast<char>(byte);
    return text;
}

}  // namespace

TEST(QtUrlOpener, HandsTheDesktopEachLinkByteForByte) {
    SchemeHandler mailto(QStringLiteral("mailto"));
    SchemeHandler https(QStringLiteral("https"));
    const std::string mail = mailtoLink("support@velmorand.example", everyByte(), everyByte());
    // The escaped slash, ampersand and hash must reach the handler still escaped, or the path and
    // query would change meaning.
    const std::string page = "https://velmorand.example/get%2Fit/~user?a=%26b&c=d%23e";
    QtUrlOpener opener;
    EXPECT_TRUE(opener.open(mail));
    EXPECT_TRUE(opener.open(page));
    EXPECT_EQ(mailto.taken, std::vector<std::string>{mail});
    EXPECT_EQ(https.taken, std::vector<std::string>{page});
}

TEST(QtUrlOpener, RefusesTextThatIsNoUrlWithoutMendingIt) {
    SchemeHandler mailto(QStringLiteral("mailto"));
    QtUrlOpener opener;
    for (const char* text :
         {"", "support@velmorand.example", "mailto:a@b?body=100%", "mailto:a@b?body=a b", "mailto:a@b?body=%zz"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(opener.open(text));
    }
    EXPECT_TRUE(mailto.taken.empty());
}

#include "QtUrlOpenerTests.moc"
