/*
 * Tests single-instance handling on a private session bus, where each copy of the app has its own
 * connection. The first copy's claim takes the well-known name. A later copy's claim finds another
 * holder, and it forwards either its URLs or, when it has none, a bare activation, along with the
 * launcher's token or startup id. The forward's callback then says whether the first copy
 * answered, nobody held the name, or the call failed. Further tests cover the standard interface
 * answering any caller, the name freeing once the first copy is gone, the demo's own name, a
 * holder that is not the app, and a bus that cannot be reached.
 */
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/DBusSingleInstance.hpp"
#include "common/MissingFake.hpp"
#include "platform/DeadBus.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using Claim = DBusSingleInstance::Claim;
using Outcome = DBusSingleInstance::Outcome;

namespace {

// Two copies of the app on a private session bus, each on a connection of its own.
class DBusSingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
        // Opens record both the URL list and the activation, while activations bump a count and
        // record theirs; handed thereby keeps the order across both kinds.
        first->onOpen = [this](const std::vector<std::string>& urls, const DBusSingleInstance::Activation& activation) {
            opened.push_back(urls);
            handed.push_back(activation);
        };
        first->onActivate = [this](const DBusSingleInstance::Activation& activation) {
            ++activations;
            handed.push_back(activation);
        };
    }

    // The later copy's whole run: its claim, then its forward's answer.
    std::optional<Outcome> launchSecond(const std::vector<std::string>& urls,
                                        const DBusSingleInstance::Activation& activation = {}) {
        // Each launch is a new instance on a new connection, and it goes away when this returns.
        DBusSingleInstance second(bus.connect());
        // Expects another holder, since each test claims the name through the fixture's first copy
        // before launching.
        EXPECT_EQ(second.claim(), Claim::another);
        std::optional<Outcome> outcome;
        second.forward(urls, activation, [&](Outcome result) { outcome = result; });
        // Spinning Qt's loop also lets the first copy, on this same thread, handle the forwarded
        // call.
        EXPECT_TRUE(runQtUntil([&] { return outcome.has_value(); }));
        return outcome;
    }

    PrivateBus bus;
    // The first copy is held by pointer, so a test can destroy it with reset and free the name.
    std::unique_ptr<DBusSingleInstance> first = std::make_unique<DBusSingleInstance>(bus.connect());
    std::vector<std::vector<std::string>> opened;
    int activations = 0;
    std::vector<DBusSingleInstance::Activation> handed;
};

TEST_F(DBusSingleInstanceTest, ALaterCopyHandsItsUrlsInOrderOrItsActivationToTheFirst) {
    ASSERT_EQ(first->claim(), Claim::first);
    // URLs with an encoded space, a query and an upper-case scheme must arrive unchanged, in
    // order, as one list.
    const std::vector<std::string> urls = {"velmorand://pause?minutes=5&from=A%20B", "velmorand://settings",
                                           "VELMORAND://Other"};
    EXPECT_EQ(launchSecond(urls), Outcome::answered);
    EXPECT_EQ(opened, std::vector<std::vector<std::string>>{urls});
    EXPECT_EQ(activations, 0);

    // An empty URL list is sent as an activation, not as an open.
    EXPECT_EQ(launchSecond({}), Outcome::answered);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(opened.size(), 1u);
}

// The launcher's token and startup id travel with the request, so the first copy's window may take the focus.
TEST_F(DBusSingleInstanceTest, TheLaunchersActivationTravelsWithTheRequest) {
    ASSERT_EQ(first->claim(), Claim::first);
    const DBusSingleInstance::Activation wayland{.activationToken = "token-7"};
    const DBusSingleInstance::Activation x11{.startupId = "host-12-velmorand_TIME4242"};
    EXPECT_EQ(launchSecond({"velmorand://settings"}, wayland), Outcome::answered);
    EXPECT_EQ(launchSecond({}, x11), Outcome::answered);
    EXPECT_EQ(launchSecond({}), Outcome::answered);
    // Activations arrive in launch order, the empty one included, whether they came with an open
    // or with a bare activation.
    EXPECT_EQ(handed, (std::vector<DBusSingleInstance::Activation>{wayland, x11, {}}));
}

TEST_F(DBusSingleInstanceTest, TheFirstAnswersTheStandardInterfaceToAnyCaller) {
    ASSERT_EQ(first->claim(), Claim::first);
    // From the test's own connection, without blocking: the first answers on this thread.
    const auto ask = [&](const char* method, const QList<QVariant>& arguments) {
        auto call = QDBusMessage::createMethodCall(DBusSingleInstance::app.service, DBusSingleInstance::app.path,
                                                   DBusSingleInstance::interfaceName, method);
        call.setArguments(arguments);
        // The control connection belongs to neither copy, so here it plays another program calling
        // the interface.
        const auto pending = bus.control().asyncCall(call);
        EXPECT_TRUE(runQtUntil([&] { return pending.isFinished(); })) << method;
        EXPECT_EQ(pending.reply().type(), QDBusMessage::ReplyMessage)
            << method << " " << pending.reply().errorMessage().toStdString();
        return pending.reply();
    };
    ask("Open", {QStringList{"velmorand://resume"}, QVariantMap()});
    ask("Activate", {QVariantMap()});
    // ActivateAction replies with no arguments, and the counts below show that it neither opened
    // nor activated anything.
    EXPECT_TRUE(ask("ActivateAction", {QString("quit"), QVariantList(), QVariantMap()}).arguments().isEmpty());
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"velmorand://resume"}}));
    EXPECT_EQ(activations, 1);
}

TEST_F(DBusSingleInstanceTest, TheNameIsFreeAgainOnceTheFirstHasGone) {
    ASSERT_EQ(first->claim(), Claim::first);
    first.reset();
    // The name is released asynchronously, so the test polls the bus daemon until it no longer
    // lists the name.
    ASSERT_TRUE(runQtUntil(
        [&] { return !bus.control().interface()->isServiceRegistered(DBusSingleInstance::app.service).value(); }));
    DBusSingleInstance next(bus.connect());
    EXPECT_EQ(next.claim(), Claim::first);
}

TEST_F(DBusSingleInstanceTest, AForwardWithNobodyToAnswerSaysSo) {
    DBusSingleInstance loner(bus.connect());
    std::optional<Outcome> outcome;
    loner.forward({"velmorand://settings"}, {}, [&](Outcome result) { outcome = result; });
    ASSERT_TRUE(runQtUntil([&] { return outcome.has_value(); }));
    // With no holder, the outcome is nobody rather than failed.
    EXPECT_EQ(*outcome, Outcome::nobody);
}

// The demo runs beside the app: each owns its name, and a later demo reaches the demo only.
TEST_F(DBusSingleInstanceTest, TheSimulatedDemoHasANameOfItsOwn) {
    ASSERT_EQ(first->claim(), Claim::first);
    // Passing simulated selects the demo's own name, so the app's first copy does not block the
    // demo's claim.
    DBusSingleInstance demo(bus.connect(), DBusSingleInstance::simulated);
    ASSERT_EQ(demo.claim(), Claim::first);
    std::vector<std::vector<std::string>> demoOpened;
    demo.onOpen = [&](const std::vector<std::string>& urls, const DBusSingleInstance::Activation&) {
        demoOpened.push_back(urls);
    };
    DBusSingleInstance laterDemo(bus.connect(), DBusSingleInstance::simulated);
    ASSERT_EQ(laterDemo.claim(), Claim::another);
    std::optional<Outcome> outcome;
    laterDemo.forward({"VELMORAND://SETTINGS"}, {}, [&](Outcome result) { outcome = result; });
    ASSERT_TRUE(runQtUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, Outcome::answered);
    EXPECT_EQ(demoOpened, (std::vector<std::vector<std::string>>{{"VELMORAND://SETTINGS"}}));
    // The app's first copy receives nothing from the later demo.
    EXPECT_TRUE(opened.empty());
}

// Another program on the name, which knows nothing of the app's interface.
TEST_F(DBusSingleInstanceTest, ANameHolderThatIsNotTheAppIsAFailure) {
    QDBusConnection squatter = bus.connect();
    // The squatter owns the app's name but exports no interface, so the forward gets an error
    // reply and ends as failed rather than nobody.
    ASSERT_TRUE(squatter.registerService(DBusSingleInstance::app.service));
    DBusSingleInstance second(bus.connect());
    ASSERT_EQ(second.claim(), Claim::another);
    std::optional<Outcome> outcome;
    second.forward({"velmorand://settings"}, {}, [&](Outcome result) { outcome = result; });
    ASSERT_TRUE(runQtUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, Outcome::failed);
}

TEST(DBusSingleInstance, WithoutASessionBusTheCheckIsSkippedWithAReason) {
    DeadBus dead;
    DBusSingleInstance instance(dead.connect());
    EXPECT_EQ(instance.claim(), Claim::failed);
    EXPECT_TRUE(instance.failure().starts_with("no session bus")) << instance.failure();
    std::optional<Outcome> outcome;
    instance.forward({}, {}, [&](Outcome result) { outcome = result; });
    ASSERT_TRUE(runQtUntil([&] { return outcome.has_value(); }));
    // Even on an unreachable bus, the forward's answer still comes through the callback on a later
    // turn of the loop.
    EXPECT_EQ(*outcome, Outcome::failed);
}

}  // namespace
