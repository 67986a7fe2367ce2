// The settings form's own presenters over the whole app on the simulated computer.

#include <gtest/gtest.h>

#include "Velmorand/views/PauseRowModel.hpp"
#include "Velmorand/views/SettingsFormModel.hpp"
#include "Velmorand/views/TrustedNetworkRowModel.hpp"
#include "common/AppWorld.hpp"

namespace Velmorand {
namespace {

using test::AppWorld;
using VelmorandCore::PauseInitiator;

// Pairing state decides the sections. Unpaired shows the default header and the pair button.
// Paired shows the forget row and the stored name, or a shorter default name when the stored name
// is empty.
TEST(SettingsFormModel, OptionalSectionsFollowPairing) {
    struct Case {
        bool paired;
        std::string storedName;
        const char* header;
    };
    for (const auto& c :
         {Case{false, "", "Your iPhone"}, Case{true, "Ana’s iPhone", "Ana’s iPhone"}, Case{true, "", "iPhone"}}) {
        SCOPED_TRACE(c.header);
        // AppWorld takes whether the phone is paired and the stored phone name.
        AppWorld sim(c.paired, c.storedName);
        const auto face = SettingsFormModel(*sim.app).face();
        EXPECT_EQ(face.visibility, VelmorandCore::MacPageVisibility(c.paired));
        EXPECT_EQ(face.phoneHeader, c.header);
        EXPECT_EQ(face.showsPairButton, !c.paired);
        EXPECT_EQ(face.showsForgetRow, c.paired);
    }
}

TEST(SettingsFormModel, NoPairButtonWithoutBluetooth) {
    // With or without the service-missing flag, an unsupported central hides the pair button, and
    // powered off shows it again. runDue lets the app take in each state change before the face is
    // read.
    for (const bool serviceMissing : {false, true}) {
        AppWorld sim(false);
        sim.central.setState(BleCentralState::unsupported, serviceMissing);
        sim.world.runDue();
        EXPECT_FALSE(SettingsFormModel(*sim.app).face().showsPairButton) << serviceMissing;
        sim.central.setState(BleCentralState::poweredOff);
        sim.world.runDue();
        EXPECT_TRUE(SettingsFormModel(*sim.app).face().showsPairButton) << "off: the user can turn it on";
    }
}

TEST(SettingsFormModel, SilentUpdateCheckOnlyWhenAllowedIdleAndNothingWaits) {
    AppWorld sim(false);
    SettingsFormModel form(*sim.app);
    form.checkForUpdatesSilently();
    // With automatic checks off by default, the call starts no check.
    EXPECT_TRUE(sim.updater.checks().empty()) << "automatic checks are off by default";

    VelmorandCore::setBool(*sim.defaults, UpdateController::automaticChecksKey, true);
    form.checkForUpdatesSilently();
    ASSERT_EQ(sim.updater.checks().size(), 1u);
    // A call while the first check is still outstanding starts none, so the count stays at one.
    form.checkForUpdatesSilently();  // a probe runs
    EXPECT_EQ(sim.updater.checks().size(), 1u);

    // Finishing the check, starting an install and having the updater report a ready version
    // leaves an update waiting. From then on silent checks are skipped.
    sim.updater.finish(sim.updater.checks().back());
    sim.world.runDue();
    sim.app->updates().install();
    sim.updater.ready({"2.0", "200"});
    sim.world.runDue();
    ASSERT_TRUE(sim.app->updates().readyVersion().value());
    const auto checks = sim.updater.checks().size();
    form.checkForUpdatesSilently();
    EXPECT_EQ(sim.updater.checks().size(), checks) << "an update waits to be installed";
}

// Builds the row over the app's lock and simulated clock with a US English, UTC time formatter.
// computerName yields an empty string when the simulated network has no name.
PauseRowModel pauseRow(AppWorld& sim) {
    return PauseRowModel({
        .lock = sim.app->lock(),
        .clock = sim.world.clock(),
        .endTimeText = shortTimeFormatter("en_US", "UTC"),
        .computerName = [&sim] { return sim.network.computerName().value_or(""); },
    });
}

TEST(PauseRowModel, MenuStartsAPauseFromThisComputerAndResumeEndsAnyPause) {
    AppWorld sim(true);
    auto row = pauseRow(sim);
    auto face = row.face();
    EXPECT_FALSE(face.paused);
    EXPECT_EQ(face.title, "Pause Velmorand");
    EXPECT_EQ(face.prompt, "For how long…");
    // The fourth menu item carries no minute count, unlike the timed entries before it.
    EXPECT_EQ(face.items[3].minutes, std::nullopt);

    // Choosing 240 minutes starts a pause marked as from this computer. The caption's end time is
    // the wall clock plus 240 minutes, formatted in UTC.
    row.choose(240);
    const auto& pause = sim.app->lock().pause().value();
    ASSERT_TRUE(pause.isPaused);
    EXPECT_EQ(pause.initiator, PauseInitiator::mac);
    EXPECT_EQ(pause.minutesLeft(sim.world.clock().wall()), 240);
    face = row.face();
    EXPECT_TRUE(face.paused);
    EXPECT_EQ(face.caption, "Velmorand won’t lock Desk until 10:13\u202fAM. The display stays on until then.");
    EXPECT_EQ(face.resume, "Resume");

    row.resume();
    EXPECT_FALSE(sim.app->lock().pause().value().isPaused);

    // Choosing no length pauses with no end time, and the caption says so instead of naming a
    // time.
    row.choose(std::nullopt);
    EXPECT_EQ(sim.app->lock().pause().value().endsAt, std::nullopt);
    EXPECT_EQ(row.face().caption, "Velmorand won’t lock Desk until you turn it back on.");
}

TEST(PauseRowModel, APauseByAnotherAppShowsTheSameFaceNamingTheApp) {
    AppWorld sim(true);
    sim.network.setComputerName(std::nullopt);
    sim.network.setHostName(std::nullopt);
    auto row = pauseRow(sim);
    // A 15 minute pause started by another app adds a leading sentence naming that. With both
    // names cleared the caption says "your computer". Resume ends it even though this computer did
    // not start it.
    sim.app->lock().startPause(15, PauseInitiator::app, "", false);
    EXPECT_EQ(row.face().caption,
              "An app asked Velmorand to pause. Velmorand won’t lock your computer until 6:28\u202fAM. The display "
              "stays on until then.");
    row.resume();
    EXPECT_FALSE(sim.app->lock().pause().value().isPaused);
}

// Fixture over a paired app; the row reads the app's trusted-network control, preferences and
// clock.
class TrustedNetworkRowTest : public ::testing::Test {
protected:
    AppWorld sim{true};
    TrustedNetworkRowModel row{sim.app->control().trustedNetwork(), sim.app->preferences(), sim.world.clock()};

    // Sets the router, signals a network change, then runs the simulated world for 2 s so pending
    // work runs before the row is read.
    void onRouter(std::optional<std::string> ip, std::optional<std::string> mac) {
        sim.network.setRouter(std::move(ip), std::move(mac));
        sim.network.changeNetwork();
        sim.world.runFor(VelmorandCore::Seconds(2));
    }
    // Replaces the whole stored trusted list.
    void trust(std::vector<VelmorandCore::TrustedNetwork> networks) {
        sim.app->preferences().setTrustedNetworks({std::move(networks)});
    }
    VelmorandCore::TrustedNetwork network(std::string mac, std::string ip) {
        return {std::move(mac), std::move(ip), sim.world.clock().wall()};
    }
    // Lists the entries outside the switch as "MAC text", so entries with identical text stay
    // distinguishable.
    std::vector<std::string> listed() {
        std::vector<std::string> texts;
        for (const auto& l : row.face().others) texts.push_back(l.network.routerMAC() + " " + l.text);
        return texts;
    }
};

TEST_F(TrustedNetworkRowTest, WithoutARouterThereIsNoSwitchAndEveryNetworkIsListed) {
    trust({network("aa:aa:aa:aa:aa:01", "10.0.0.1"), network("aa:aa:aa:aa:aa:02", "10.0.0.1")});
    // With no router, currentTrusted is nullopt, meaning no switch is offered.
    EXPECT_EQ(row.face().currentTrusted, std::nullopt);
    EXPECT_EQ(listed(), (std::vector<std::string>{"aa:aa:aa:aa:aa:01 Trusted network (router 10.0.0.1)",
                                                  "aa:aa:aa:aa:aa:02 Trusted network (router 10.0.0.1)"}));
    row.forget(row.face().others[1].network);  // same text, only its own entry goes
    EXPECT_EQ(listed(), (std::vector<std::string>{"aa:aa:aa:aa:aa:01 Trusted network (router 10.0.0.1)"}));
}

TEST_F(TrustedNetworkRowTest, TheSwitchTrustsAndForgetsTheCurrentRouterByItsMacAlone) {
    onRouter("192.168.1.1", "aa:bb:cc:dd:ee:ff");
    ASSERT_EQ(row.face().currentTrusted, false);
    // Trusting the current router moves it out of the list and into the switch.
    row.setCurrentTrusted(true);
    EXPECT_EQ(row.face().currentTrusted, true);
    EXPECT_TRUE(listed().empty()) << "the current network is the switch, never a row";

    // Two entries share the current MAC with different IPs. Turning the switch off removes both,
    // so matching goes by MAC only, and the other router stays listed.
    trust({network("aa:bb:cc:dd:ee:ff", "192.168.1.1"), network("aa:bb:cc:dd:ee:ff", "10.9.9.9"),
           network("11:22:33:44:55:66", "10.0.0.1")});
    row.setCurrentTrusted(false);
    EXPECT_EQ(row.face().currentTrusted, false);
    EXPECT_EQ(listed(), (std::vector<std::string>{"11:22:33:44:55:66 Trusted network (router 10.0.0.1)"}));
}

}  // namespace
}  // namespace Velmorand
