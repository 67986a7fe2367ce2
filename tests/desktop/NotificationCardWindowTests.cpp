/*
 * Drives NotificationCardWindow against dbusmock's notification daemon on the test session bus,
 * then reads back the calls the daemon recorded. SetUp starts the mock, connects, and builds the
 * window on that connection. TearDown destroys the window before stopping the mock. calls() turns
 * the mock's GetCalls reply into Call values with the relevant arguments flattened into text, so a
 * whole sequence compares in one EXPECT_EQ. Daemon signals are faked through the mock's
 * EmitSignal, and settle() makes sure they have reached the window before a test checks the
 * effects.
 */
#include "Velmorand/views/qt/NotificationCardWindow.hpp"
#include "common/MissingFake.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopSession.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::MacWarningCard;
using Headline = MacWarningCard::Headline;
using Hint = MacWarningCard::Hint;

// Service and object path of the freedesktop notification daemon; the third name is dbusmock's
// control interface on that object.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

MacWarningCard counting(int seconds) { return {Headline::lockingIn(seconds), Hint::iPhoneMoving}; }

// One call the desktop's notification daemon got, in the words a test compares.
struct Call {
    std::string method;
    // Fields are joined with " | " in this fixed order so expectations can be written as literals.
    std::string text;  // Notify: "replaces | summary | body | actions | hints"; CloseNotification: the id
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call) { return out << call.method << " " << call.text; }

// Reads an a{sv} hint dictionary. QVariantMap is ordered by key, so entries come out
// alphabetically, each followed by a space.
std::string hintsText(const QDBusArgument& argument) {
    QVariantMap hints;
    argument >> hints;
    std::string text;
    for (auto it = hints.begin(); it != hints.end(); ++it) {
        QVariant value = it.value();
        // Values arrive wrapped in a D-Bus variant and are unwrapped before conversion.
        if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
        // The urgency is a byte: a number, not a character.
        if (value.typeId() == QMetaType::UChar) value = int(value.value<uchar>());
        text += it.key().toStdString() + "=" + value.toString().toStdString() + " ";
    }
    return text;
}

// dbusmock's notification daemon on the session bus of this program, stopped by process id.
class NotificationCardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = DesktopSession::current().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
        // startMock yields the daemon's process id on success; an empty result means it did not
        // start.
        pid_ = bus().startMock({"--session", "--template", "notification_daemon"}, service);
        if (!pid_) SKIP_WITHOUT_FAKE() << bus().unavailable().value_or("dbusmock's notification daemon did not start");
        connection = bus().connect();
        // The window is built only after the connection exists, since it takes that connection.
        window.emplace(connection);
        window->setImHere([this] { ++presses; });
    }
    void TearDown() override {
        // The window is destroyed while the mock still runs. The daemon is stopped only if SetUp
        // started one.
        window.reset();
        if (pid_) bus().stop(*pid_);
    }

    PrivateBus& bus() { return DesktopSession::current().bus; }

    std::vector<Call> calls() {
        std::vector<Call> found;
        // GetCalls answers with an array of (timestamp, method, arguments) structures, one per
        // call the daemon received, in order.
        const auto reply = bus().call(service, path, mockInterface, QStringLiteral("GetCalls"));
        const auto list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 time = 0;
            QString method;
            QVariantList arguments;
            list.beginStructure();
            // The timestamp is read only to move past it.
            list >> time >> method >> arguments;
            list.endStructure();
            for (auto& argument : arguments) {
                if (argument.canConvert<QDBusVariant>()) argument = argument.value<QDBusVariant>().variant();
            }
            if (method == QLatin1String("Notify")) {
                // Notify's arguments, in the specification's order, put the replaced id at 1,
                // summary at 3, body at 4, actions at 5 and hints at 6. Actions are key/label
                // pairs joined by commas.
                found.push_back({"Notify", std::to_string(arguments.value(1).toUInt()) + " | " +
                                               arguments.value(3).toString().toStdString() + " | " +
                                               arguments.value(4).toString().toStdString() + " | " +
                                               arguments.value(5).toStringList().join(",").toStdString() + " | " +
                                               hintsText(arguments.value(6).value<QDBusArgument>())});
            } else if (method == QLatin1String("CloseNotification")) {
                // CloseNotification carries only the notification id.
                found.push_back({"CloseNotification", std::to_string(arguments.value(0).toUInt())});
            }
        }
        list.endArray();
        return found;
    }
    bool callsReach(std::size_t count) {
        // Calls reach the daemon asynchronously, so GetCalls is polled until at least count are
        // recorded.
        return runQtUntil([&] { return calls().size() >= count; });
    }
    // Every signal the daemon sent before now has reached the window: they come on the
    // window's connection ahead of the answer to this call.
    void settle() {
        connection.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        // The blocking Ping returns only after the earlier signals are queued; processEvents then
        // dispatches them to the window's handlers.
        QCoreApplication::processEvents();
    }
    void emitSignal(const QString& name, const QString& signature, const QVariantList& arguments) {
        // EmitSignal makes the mock object send the named signal on the notifications interface,
        // with the given signature and arguments.
        bus().call(service, path, mockInterface, QStringLiteral("EmitSignal"),
                   {service, name, signature, QVariant::fromValue(arguments)});
    }

    // Starts unconnected, with an empty name, and is replaced in SetUp.
    QDBusConnection connection{QString()};
    // Optional so it is built in SetUp after any skip and destroyed in TearDown before the mock
    // stops.
    std::optional<NotificationCardWindow> window;
    int presses = 0;

private:
    std::optional<pid_t> pid_;
};

// Alphabetical with a trailing space, exactly as hintsText produces them.
const std::string hints = "desktop-entry=com.velmorand.mac suppress-sound=true urgency=2 ";
// The action key, then its label, as calls() joins the action list.
const std::string action = "im-here,I’m here";

// A refresh that comes before the desktop gave the first notification's id waits for it.
TEST_F(NotificationCardWindowTest, PostedReplacedAsItCountsAndClosedOnHide) {
    // Two shows back to back: the first Notify replaces 0, meaning a new notification, and the
    // second replaces 1, the id the mock returned for the first.
    window->show(counting(5));
    window->show(counting(4));
    ASSERT_TRUE(callsReach(2));
    window->hide();
    ASSERT_TRUE(callsReach(3));
    EXPECT_EQ(calls(), (std::vector<Call>{
                           {"Notify", "0 | Locking in 5 s | Your iPhone is moving away. | " + action + " | " + hints},
                           {"Notify", "1 | Locking in 4 s | Your iPhone is moving away. | " + action + " | " + hints},
                           {"CloseNotification", "1"},
                       }));
}

TEST_F(NotificationCardWindowTest, TheActionIsTheButton) {
    window->show(counting(5));
    window->show(counting(4));
    ASSERT_TRUE(callsReach(2));  // the second waited for the first's id
    // A different notification id, so no press even though the key matches.
    emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {7u, QStringLiteral("im-here")});  // not ours
    // Right id, but "default" is not the window's action key.
    emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, QStringLiteral("default")});
    emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, QStringLiteral("im-here")});
    settle();
    EXPECT_EQ(presses, 1);
}

TEST_F(NotificationCardWindowTest, ADismissedCardIsNotPostedAgainUntilTheNextCard) {
    window->show(counting(5));
    window->show(counting(4));
    ASSERT_TRUE(callsReach(2));  // the second waited for the first's id
    // Id 1 closed with reason 2.
    emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {1u, 2u});  // dismissed by the user
    settle();
    // After the dismissal, counts 3 and 2 send nothing, hide sends no close, and the next card
    // starts again at replaces 0.
    window->show(counting(3));
    window->show(counting(2));
    window->hide();
    window->show(MacWarningCard{Headline::maySoon(), Hint::touchToStay});
    ASSERT_TRUE(runQtUntil([&] { return calls().back().text.starts_with("0 | Your computer may lock soon"); }));

    std::vector<std::string> notified;
    for (const auto& call : calls()) {
        // Cuts each Notify at " | Your". The may-soon card's summary itself begins "Your", so "0 |
        // Your computer…" cuts to just "0".
        if (call.method == "Notify") notified.push_back(call.text.substr(0, call.text.find(" | Your")));
    }
    EXPECT_EQ(notified, (std::vector<std::string>{"0 | Locking in 5 s", "1 | Locking in 4 s", "0"}));
    EXPECT_EQ(calls().back(),
              (Call{"Notify", "0 | Your computer may lock soon | Touch the keyboard or trackpad to stay. | " + action +
                                  " | " + hints}));
    // None of the emitted signals was an action.
    EXPECT_EQ(presses, 0);  // no answer
}

}  // namespace
}  // namespace Velmorand::test
