// Xlib last: its macros (None, Bool…) break the headers that follow it, Qt's and GoogleTest's.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Platform/linux/X11Connection.hpp"
#include "common/MissingFake.hpp"
#include "platform/PrivateXServer.hpp"

#include <X11/Xlib.h>

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

// Stands for whatever handler the process had: it notes which connection each error came on.
std::vector<Display*> passedOn;
int noteError(Display* display, XErrorEvent*) {
    passedOn.push_back(display);
    return 0;
}

// A request the server refuses with BadPixmap.
void refusedRequest(Display* display) {
    XFreePixmap(display, 0);
    XSync(display, False);
}

TEST(X11Connection, AnExchangeKeepsItsOwnErrorsAndPassesOthersOn) {
    PrivateXServer x;
    if (x.unavailable()) SKIP_WITHOUT_FAKE() << *x.unavailable();
    const auto ours = X11Connection::open(x.display());
    const auto other = X11Connection::open(x.display());
    ASSERT_TRUE(ours && other);
    passedOn.clear();
    const XErrorHandler before = XSetErrorHandler(noteError);

    const auto error = xErrorDuring(ours->display(), [&] {
        refusedRequest(other->display());
        refusedRequest(ours->display());
    });
    EXPECT_EQ(error, std::optional<int>(BadPixmap));
    EXPECT_EQ(passedOn, std::vector<Display*>{other->display()});
    EXPECT_EQ(xErrorDuring(ours->display(), [&] { XSync(ours->display(), False); }), std::nullopt);

    // The process's handler is back afterwards.
    refusedRequest(ours->display());
    EXPECT_EQ(passedOn, (std::vector<Display*>{other->display(), ours->display()}));
    XSetErrorHandler(before);
}

TEST(X11Connection, ALostServerIsNotedNotTheEndOfTheProcess) {
    std::optional<PrivateXServer> x(std::in_place);
    if (x->unavailable()) SKIP_WITHOUT_FAKE() << *x->unavailable();
    const auto connection = X11Connection::open(x->display());
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->lost());
    x.reset();
    const auto error = xErrorDuring(connection->display(), [&] { XSync(connection->display(), False); });
    EXPECT_TRUE(connection->lost());
    EXPECT_EQ(error, std::nullopt);
}

}  // namespace
