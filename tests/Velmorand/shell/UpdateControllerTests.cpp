#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimUpdater.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/UpdateController.hpp"
#include "common/InMemoryKeyValueStore.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using Kind = UpdateController::CheckStatus::Kind;
using CheckKind = Updater::CheckKind;

namespace {

const Updater::Item newer{"2.2", "220"};
const Updater::Error noUpdate{std::string(Updater::errorDomain), Updater::noUpdateCode, "Velmorand is up to date."};

class UpdateControllerTest : public ::testing::Test {
protected:
    SimWorld world;
    InMemoryKeyValueStore defaults;
    SimUpdater updater{world};
    std::unique_ptr<UpdateController> controller = make("214");
    std::vector<std::optional<UpdateController::ReadyNotice>> notices;
    Subscription noticeWatch = controller->notice().observe([this](const auto& notice) { notices.push_back(notice); });

    std::unique_ptr<UpdateController> make(std::string build) {
        return std::make_unique<UpdateController>(UpdateController::Ports{world.loop(), world.clock(), defaults},
                                                  &updater, std::move(build));
    }
    UpdateController::CheckStatus status() const { return controller->checkStatus().value(); }
    int shownNotices() const {
        return static_cast<int>(
            std::count_if(notices.begin(), notices.end(), [](const auto& n) { return n.has_value(); }));
    }
};

}  // namespace

TEST_F(UpdateControllerTest, AProbeEndsByWhatTheCycleReports) {
    struct Case {
        const char* name;
        bool found;
        std::optional<Updater::Error> error;
        UpdateController::CheckStatus status;
        bool stamped;
    };
    const Case cases[] = {
        {"no error", false, std::nullopt, {Kind::upToDate}, true},
        {"no update, in the updater's domain", false, noUpdate, {Kind::upToDate}, true},
        {"the same code in another domain",
         false,
         Updater::Error{"QNetworkReply", 1001, "Lost"},
         {Kind::failed, "Lost"},
         false},
        {"found, then an error", true, Updater::Error{"QNetworkReply", 5, "Cut off"}, {Kind::available}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller = make("214");
        controller->checkForUpdates(false);
        EXPECT_EQ(status(), UpdateController::CheckStatus{Kind::checking});
        EXPECT_TRUE(controller->probing().value());
        if (c.found) updater.find(newer);
        world.runFor(Seconds(2));
        updater.finish(CheckKind::informationOnly, c.error);
        world.runDue();
        EXPECT_EQ(status(), c.status);
        EXPECT_FALSE(controller->probing().value());
        EXPECT_EQ(controller->lastChecked().value(),
                  c.stamped ? std::optional(world.clock().wall()) : std::optional<Date>());
        EXPECT_EQ(controller->availableVersion().value(),
                  c.found ? std::optional<std::string>("2.2 (220)") : std::nullopt);
    }
}

TEST_F(UpdateControllerTest, AProbeWithoutAnAnswerFailsAfter45SecondsAndALateAnswerIsIgnored) {
    controller->checkForUpdates(false);
    controller->checkForUpdates(false);  // one probe at a time
    EXPECT_EQ(updater.checks().size(), 1u);
    world.runFor(Seconds(44.9));
    EXPECT_EQ(status().kind, Kind::checking);
    world.runFor(Seconds(0.1));
    EXPECT_EQ(status(), (UpdateController::CheckStatus{Kind::failed, "The update server did not answer."}));
    updater.finish(CheckKind::informationOnly);
    world.runDue();
    EXPECT_EQ(status().kind, Kind::failed);
}

TEST_F(UpdateControllerTest, AutomaticChecksRunOnlyWhileTheUserAllowsThem) {
    controller->checkForUpdates(true);
    defaults.setData(UpdateController::automaticChecksKey, "1");  // not a Boolean
    controller->checkForUpdates(true);
    EXPECT_TRUE(updater.checks().empty());
    setBool(defaults, UpdateController::automaticChecksKey, true);
    controller->checkForUpdates(true);
    EXPECT_EQ(updater.checks(), std::vector{CheckKind::informationOnly});
}

TEST_F(UpdateControllerTest, TheToggleStoresTheConsentThatAutomaticChecksRead) {
    EXPECT_FALSE(controller->automaticChecks().value());
    controller->setAutomaticChecks(true);
    EXPECT_EQ(storedBool(defaults, UpdateController::automaticChecksKey), true);
    controller->checkForUpdates(true);
    EXPECT_EQ(updater.checks(), std::vector{CheckKind::informationOnly});
    EXPECT_TRUE(make("214")->automaticChecks().value()) << "the next launch reads it";

    controller->setAutomaticChecks(false);
    EXPECT_EQ(storedBool(defaults, UpdateController::automaticChecksKey), false);
}

TEST_F(UpdateControllerTest, AnEarlierProbesTimeOutLeavesALaterProbeAlone) {
    setBool(defaults, UpdateController::automaticChecksKey, true);
    controller->checkForUpdates(false);
    world.runFor(Seconds(30));
    updater.finish(CheckKind::informationOnly);
    world.runDue();
    controller->checkForUpdates(true);
    world.runFor(Seconds(20));  // past the first probe's 45 s
    EXPECT_EQ(status().kind, Kind::checking);
    world.runFor(Seconds(25));
    EXPECT_EQ(status().kind, Kind::failed);
}

TEST_F(UpdateControllerTest, ABusyUpdaterOrNoneStartsNoProbe) {
    setBool(defaults, UpdateController::automaticChecksKey, true);
    updater.setBusy(true);
    controller->checkForUpdates(true);
    controller->checkForUpdates(false);
    EXPECT_TRUE(updater.checks().empty());
    EXPECT_EQ(status().kind, Kind::idle);

    UpdateController without({world.loop(), world.clock(), defaults}, nullptr, "214");
    without.checkForUpdates(false);
    without.install();
    EXPECT_EQ(without.checkStatus().value().kind, Kind::idle);
}

TEST_F(UpdateControllerTest, InstallingWaitsForTheReadyBuildAndRunsItsInstall) {
    controller->install();
    controller->install();  // one request
    EXPECT_EQ(updater.checks(), std::vector{CheckKind::background});
    EXPECT_EQ(status().kind, Kind::installing);
    updater.ready(newer);
    world.runDue();
    EXPECT_EQ(status().kind, Kind::idle);
    EXPECT_EQ(updater.installs(), 1);
    EXPECT_EQ(controller->readyVersion().value(), "2.2 (220)");
    EXPECT_EQ(shownNotices(), 0);

    controller->install();  // ready: installs again without a check
    EXPECT_EQ(updater.installs(), 2);
    EXPECT_EQ(updater.checks().size(), 1u);
}

TEST_F(UpdateControllerTest, AnInstallFailsOnItsCyclesErrorOrAfter180Seconds) {
    controller->install();
    updater.finish(CheckKind::background, Updater::Error{"QNetworkReply", 3, "Host not found"});
    world.runDue();
    EXPECT_EQ(status(), (UpdateController::CheckStatus{Kind::installFailed, "Host not found"}));

    controller->install();
    updater.finish(CheckKind::background);  // no error, no build: the request waits
    world.runFor(Seconds(179.9));
    EXPECT_EQ(status().kind, Kind::installing);
    world.runFor(Seconds(0.1));
    EXPECT_EQ(status(), (UpdateController::CheckStatus{Kind::installFailed, "The update server did not answer."}));
}

TEST_F(UpdateControllerTest, AReadyBuildIsAnnouncedOncePerVersionAndOnlyWhenNewer) {
    updater.ready({"2.1", "214"});  // the running build
    world.runDue();
    EXPECT_EQ(controller->readyVersion().value(), std::nullopt);

    updater.ready(newer);
    updater.ready(newer);
    world.runDue();
    EXPECT_EQ(shownNotices(), 1);
    EXPECT_EQ(notices.back()->version, "2.2 (220)");
    updater.ready({"2.3", "230"});
    world.runDue();
    EXPECT_EQ(shownNotices(), 2);

    controller->later();
    EXPECT_EQ(controller->notice().value(), std::nullopt);
    EXPECT_EQ(updater.installs(), 0);
    controller->primaryAction();  // ready: the notice again, no check
    EXPECT_EQ(shownNotices(), 3);
    EXPECT_TRUE(updater.checks().empty());
    controller->openDownloadPage();
    EXPECT_EQ(controller->notice().value(), std::nullopt);
    EXPECT_EQ(updater.installs(), 1);
}

TEST_F(UpdateControllerTest, WithoutABuildNumberAnyNumberedBuildIsNewer) {
    controller = make("");
    updater.ready({"0.1", "1"});
    world.runDue();
    EXPECT_EQ(controller->readyVersion().value(), "0.1 (1)");
}

TEST_F(UpdateControllerTest, ThePrimaryActionChecksThenInstallsWhatTheCheckFound) {
    controller->primaryAction();
    updater.find(newer);
    updater.finish(CheckKind::informationOnly);
    world.runDue();
    ASSERT_EQ(status().kind, Kind::available);
    controller->primaryAction();
    EXPECT_EQ(updater.checks(), (std::vector{CheckKind::informationOnly, CheckKind::background}));
    EXPECT_EQ(status().kind, Kind::installing);
}

TEST(UpdateNoticeTexts, NameTheVersionAndTheDownloadPage) {
    const auto texts = updateNoticeTexts("2.2 (220)");
    EXPECT_EQ(texts.headline, "Velmorand 2.2 (220) is available");
    EXPECT_EQ(texts.body, "Get it from the download page.");
    EXPECT_EQ(texts.later, "Later");
    EXPECT_EQ(texts.open, "Open download page");
    EXPECT_EQ(updateNoticeTexts("%@").headline, "Velmorand %@ is available");
}
