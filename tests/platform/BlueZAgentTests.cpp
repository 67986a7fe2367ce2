#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <string>
#include <vector>

#include "Platform/linux/BlueZAgent.hpp"
#include "Platform/linux/DBusNames.hpp"
#include "common/MissingFake.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;
using VelmorandCore::Uptime;

namespace {

const QString device = QStringLiteral("/org/bluez/hci0/dev_C4_11_22_33_44_55");

// The agent alone on a private bus, its clock moved by the test; callers on connections of
// their own, one of them standing in for BlueZ.
class BlueZAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
        agent.setBlueZName(bluez.baseService());
    }

    // A request to the agent from `caller`, which is always refused here.
    void ask(QDBusConnection& caller, const QString& method, const QList<QVariant>& arguments) {
        auto call = QDBusMessage::createMethodCall(agentBus.baseService(), BlueZAgent::objectPath,
                                                   bluez::agentInterface, method);
        call.setArguments(arguments);
        const auto pending = caller.asyncCall(call);
        ASSERT_TRUE(runQtUntil([&] { return pending.isFinished(); })) << method.toStdString();
        EXPECT_EQ(pending.reply().errorName().toStdString(), "org.bluez.Error.Rejected") << method.toStdString();
    }
    void askPinCode(QDBusConnection& caller) {
        ask(caller, "RequestPinCode", {QVariant::fromValue(QDBusObjectPath(device))});
    }
    void askConfirmation(QDBusConnection& caller) {
        ask(caller, "RequestConfirmation", {QVariant::fromValue(QDBusObjectPath(device)), 123456u});
    }

    PrivateBus bus;
    QDBusConnection agentBus = bus.connect();
    QDBusConnection bluez = bus.connect();
    QDBusConnection stranger = bus.connect();
    LogLines log;
    Uptime now;
    BlueZAgent agent{agentBus, log, [this] { return now; }};
};

TEST_F(BlueZAgentTest, RefusalsAreLoggedAtMostOnceAMinutePerCallingUser) {
    const std::string user = "; caller's user " + std::to_string(::getuid());
    const std::string fromStranger =
        "pairing agent refused a PIN code from " + stranger.baseService().toStdString() + ", which is not BlueZ" + user;
    const std::string ofBlueZ = "pairing agent refused a confirmation for " + device.toStdString() + user;
    // Here BlueZ runs as the same user as the stranger, and a new connection is no new user.
    QDBusConnection reconnected = bus.connect();
    for (int i = 0; i < 3; ++i) {
        askPinCode(stranger);
        askConfirmation(bluez);
        askPinCode(reconnected);
    }
    EXPECT_EQ(log.texts, std::vector<std::string>{fromStranger});

    now += Seconds(59);
    askConfirmation(bluez);
    EXPECT_EQ(log.texts.size(), 1u) << "a minute has not passed";

    now += Seconds(1);
    askConfirmation(bluez);
    EXPECT_EQ(log.texts, (std::vector<std::string>{fromStranger, ofBlueZ}));
}

TEST_F(BlueZAgentTest, CallersInProcessesOfTheirOwnAreOneUser) {
    // Each process connects anew, asks once and ends: 0 when the agent answered Rejected.
    const std::string caller = R"(
import sys, dbus
try:
    dbus.SessionBus().call_blocking(sys.argv[1], sys.argv[2], 'org.bluez.Agent1', 'RequestPinCode', 'o', [sys.argv[3]])
except dbus.exceptions.DBusException as error:
    sys.exit(0 if error.get_dbus_name() == 'org.bluez.Error.Rejected' else 2)
sys.exit(1)
)";
    std::vector<pid_t> callers;
    for (int i = 0; i < 20; ++i) {
        const auto pid = bus.startPython({"-c", caller, agentBus.baseService().toStdString(),
                                          BlueZAgent::objectPath.toStdString(), device.toStdString()});
        if (!pid) SKIP_WITHOUT_FAKE() << bus.unavailable().value_or("python3 did not start");
        callers.push_back(*pid);
    }
    std::vector<int> statuses;
    ASSERT_TRUE(runQtUntil(
        [&] {
            std::erase_if(callers, [&](pid_t pid) {
                int status = 0;
                if (!processExited(pid, &status)) return false;
                statuses.push_back(status);
                return true;
            });
            return callers.empty();
        },
        std::chrono::seconds(120)));
    for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_TRUE(log.texts[0].starts_with("pairing agent refused a PIN code from :")) << log.texts[0];
}

}  // namespace
