#include <gtest/gtest.h>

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

TEST_F(BlueZAgentTest, RefusalsAreLoggedAtMostOnceAMinutePerCaller) {
    const std::string fromStranger =
        "pairing agent refused a PIN code from " + stranger.baseService().toStdString() + ", which is not BlueZ";
    const std::string ofBlueZ = "pairing agent refused a confirmation for " + device.toStdString();
    for (int i = 0; i < 3; ++i) {
        askPinCode(stranger);
        askConfirmation(bluez);
    }
    EXPECT_EQ(log.texts, (std::vector<std::string>{fromStranger, ofBlueZ}));

    now += Seconds(59);
    askPinCode(stranger);
    askConfirmation(bluez);
    EXPECT_EQ(log.texts.size(), 2u) << "a minute has not passed";

    now += Seconds(1);
    askPinCode(stranger);
    EXPECT_EQ(log.texts, (std::vector<std::string>{fromStranger, ofBlueZ, fromStranger}));
    askConfirmation(bluez);
    EXPECT_EQ(log.texts.back(), ofBlueZ);
}

}  // namespace
