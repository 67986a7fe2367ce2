#include "Velmorand/shell/AppModel.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Velmorand/shell/SimulatedApp.hpp"
#include "Velmorand/shell/UrlRequests.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

std::string crashReport() {
    std::ifstream in(VELMORAND_FIXTURES "/crash/Velmorand-2024-05-01-101010.ips", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole app on the simulated computer, as the entry builds it on the real one.
class AppModelWorld : public ::testing::Test {
protected:
    std::shared_ptr<SimCrashReportFolder> crashes = std::make_shared<SimCrashReportFolder>();
    int settingsShown = 0;
    int crashPrompts = 0;
    int setupShown = 0;
    std::unique_ptr<SimulatedApp> sim;

    void build(std::vector<std::string> arguments = {}, bool paired = true) {
        sim = std::make_unique<SimulatedApp>(SimulatedLaunch{
            .windows = {.showSettings = [this] { ++settingsShown; },
                        .showCrashPrompt = [this] { ++crashPrompts; },
                        .showSetupWindow = [this] { ++setupShown; }},
            .arguments = std::move(arguments),
            .crashReports = crashes,
            .paired = paired,
        });
    }
    void launch(std::vector<std::string> arguments = {}) {
        build(std::move(arguments));
        sim->world().runDue();
    }

    AppModel& app() { return sim->app(); }
    std::string file(std::string_view name) {
        const auto bytes = sim->world().files().read(name);
        return bytes ? bytes.value() : "";
    }
    const PauseState& pause() { return app().lock().pause().value(); }
};

TEST_F(AppModelWorld, LaunchWritesItsFirstDiagnosticsLine) {
    launch();
    const std::string log = file(DiagnosticsLog::fileName);
    EXPECT_NE(log.find(" launched build=sim macOS=6.1.0\n"), std::string::npos) << log;
}

TEST_F(AppModelWorld, UrlPauseReachesTheCoordinatorOnlyWhileAllowed) {
    launch();
    app().preferences().setDebugLogEnabled(true);
    app().handleURL("velmorand://pause?minutes=5");
    sim->world().runDue();
    EXPECT_FALSE(pause().isPaused);
    EXPECT_NE(file(DebugLogFile::fileName).find("# ignored pause: other apps may not pause Velmorand\n"),
              std::string::npos);

    app().preferences().setAllowExternalPause(true);
    app().handleURL("VELMORAND://pause");
    app().handleURL("velmorand://pause?minutes=5");
    sim->world().runDue();
    ASSERT_TRUE(pause().isPaused);
    EXPECT_EQ(pause().initiator, PauseInitiator::app);
    EXPECT_EQ(pause().minutesLeft(sim->world().clock().wall()), 5);
}

TEST_F(AppModelWorld, OneOpenRequestShowsTheSettingsWindowOnce) {
    launch();
    UrlRequests requests(
        {.loop = sim->world().loop(), .handleURL = [this](std::string_view url) { app().handleURL(url); }});
    requests.add({"velmorand://settings", "velmorand://settings"}, [this] { app().showSettingsWindow(); });
    sim->world().runDue();
    EXPECT_EQ(settingsShown, 1);
}

// A report newer than the first launch is offered once, 4 s after a launch, unless a test run
// without Bluetooth names no crash folder.
TEST_F(AppModelWorld, CrashCheckRunsOnceAfterTheLaunch) {
    struct Case {
        std::vector<std::string> arguments;
        int prompts;
    };
    const Case cases[] = {
        {{}, 1},
        {{"-VelmorandNoBluetooth"}, 0},
        {{"-VelmorandNoBluetooth", "-VelmorandCrashDir"}, 1},
        {{"-VelmorandCrashDir"}, 1},
        {{"-velmorandnobluetooth"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.front());
        crashPrompts = 0;
        crashes = std::make_shared<SimCrashReportFolder>();
        crashes->put("Velmorand-a.ips", SimWorld::standardWallStart + Seconds(1), crashReport());
        launch(c.arguments);
        sim->runFor(Seconds(3.9));
        EXPECT_EQ(crashPrompts, 0);
        sim->runFor(Seconds(10));
        EXPECT_EQ(crashPrompts, c.prompts);
    }
}

// A first launch opens setup on the next turn of the loop, and offers no crash report until
// setup is through.
TEST_F(AppModelWorld, FirstLaunchOpensSetupAndSkipsTheCrashCheck) {
    crashes->put("Velmorand-a.ips", SimWorld::standardWallStart + Seconds(1), crashReport());
    build({}, false);
    EXPECT_EQ(setupShown, 0);
    sim->world().runDue();
    EXPECT_EQ(setupShown, 1);
    EXPECT_FALSE(app().setup().finished().value());
    sim->runFor(Seconds(10));
    EXPECT_EQ(crashPrompts, 0);
    app().reopen();
    EXPECT_EQ(setupShown, 2);
    EXPECT_EQ(settingsShown, 0);
}

TEST_F(AppModelWorld, ForgettingThePhoneStartsSetupOverAndShowsIt) {
    launch();
    sim->runFor(Seconds(5));
    ASSERT_TRUE(app().setup().finished().value());
    app().showSetupWindow();
    app().reopen();
    EXPECT_EQ(setupShown, 0);
    EXPECT_EQ(settingsShown, 1);

    app().scanner().forget();
    EXPECT_FALSE(app().setup().finished().value());
    EXPECT_EQ(setupShown, 1);
    EXPECT_EQ(app().setup().step(), MacSetupStep{MacSetupStep::FindPhone{false}});
}

// The demo's phone walks away at 30 s: the screen locks while it is gone, and the user who comes
// back at 90 s finds it locked.
TEST(SimulatedAppTest, DemoLocksWhileThePhoneIsAway) {
    SimulatedApp demo;
    demo.runFor(SimulatedApp::awayAt);
    EXPECT_FALSE(demo.app().lock().velmorandLockedAt().value());
    demo.runFor(SimulatedApp::backAt - SimulatedApp::awayAt - Seconds(1));
    EXPECT_TRUE(demo.app().lock().velmorandLockedAt().value());
    const std::string transcript = demo.world().transcriptText();
    const auto away = transcript.find("demo: the user walks away");
    const auto locked = transcript.find("session: lock now");
    ASSERT_NE(locked, std::string::npos) << transcript;
    EXPECT_LT(away, locked);
}

}  // namespace

// The report the user asks for reaches the desktop: with no mail app, its file is shown.
TEST_F(AppModelWorld, AProblemReportIsFiledAndDelivered) {
    launch();
    app().problemReport().start();
    sim->runFor(Seconds(60));
    EXPECT_FALSE(app().problemReport().isGathering().value());
    EXPECT_NE(sim->world().transcriptText().find("reveal /sim/reports/velmorand-report-"), std::string::npos)
        << sim->world().transcriptText();
}
