/*
 * Checks how the updates section turns the update controller's status into what it shows: which
 * control appears, its title and whether it is enabled, the status line and its warning flag, a
 * retry hint on failure and a ready line. It also checks the version label, and that the licences
 * file is opened through a URL opener only when it exists.
 */
#include "Velmorand/views/UpdatesSectionPresenter.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/sim/SimSessionLock.hpp"

namespace Velmorand {
namespace {

using Kind = UpdateController::CheckStatus::Kind;
using Control = UpdatesSectionPresenter::Control;
using View = UpdatesSectionPresenter::View;
using VelmorandCore::Date;

const std::string page = "https://velmorand.app/download";

// Fixes time formatting to a British locale in UTC, so the expected clock text does not depend on
// the machine running the test.
View view(const UpdatesSectionPresenter::Inputs& inputs) {
    return UpdatesSectionPresenter::view(inputs, shortTimeFormatter("en_GB", "UTC"), page);
}

// Each check status with the one control that fits it; a failure adds its hint.
TEST(UpdatesSectionPresenter, EachStatusShowsItsControlAndText) {
    // Rounds the timestamp down to midnight UTC by removing the remainder of 86400 seconds, then
    // adds 10 hours and 42 minutes, so the UTC formatter renders it as 10:42.
    const Date tenFortyTwo = Date::fromUnix(1'700'000'000 - 1'700'000'000 % 86400 + 10 * 3600 + 42 * 60);
    const std::string timeout = "The update server did not answer.";
    // Both failure kinds expect this text appended after the controller's own message, forming the
    // retry hint.
    const std::string retry = " Try again in a minute, or download the latest from velmorand.app/download.";
    // Made whole before the rows: a status built inside a row beside a version text reads to g++ 12
    // at -O3 as a message that may be uninitialised.
    using Status = UpdateController::CheckStatus;
    const Status idle{Kind::idle, ""}, checking{Kind::checking, ""}, upToDate{Kind::upToDate, ""},
        available{Kind::available, ""}, installing{Kind::installing, ""}, probeFailed{Kind::failed, timeout},
        installFailed{Kind::installFailed, timeout};
    // Each case lists only the expected fields that differ from the View defaults, while the
    // comparison covers the whole View.
    struct Case {
        const char* name;
        UpdatesSectionPresenter::Inputs inputs;
        View view;
    };
    const Case cases[] = {
        {"at launch", {.status = idle}, {.controlTitle = "Check for updates…"}},
        {"probing",
         {.status = checking},
         {.controlTitle = "Check for updates…", .controlEnabled = false, .status = "Checking…"}},
        {"up to date, a day ago",
         {.status = upToDate, .lastChecked = tenFortyTwo},
         {.controlTitle = "Check for updates…", .status = "Up to date, checked 10:42"}},
        {"up to date, never checked",
         {.status = upToDate},
         {.controlTitle = "Check for updates…", .status = "Up to date"}},
        {"found",
         {.status = available, .availableVersion = "2.2 (220)"},
         {.control = Control::downloadButton, .controlTitle = "Open download page", .status = "Velmorand 2.2 (220)"}},
        {"found, no version",
         {.status = available},
         {.control = Control::downloadButton, .controlTitle = "Open download page", .status = "Update available"}},
        {"opening", {.status = installing}, {.control = Control::progress, .status = "Opening the download page…"}},
        {"probe timed out",
         {.status = probeFailed},
         {.controlTitle = "Check for updates…",
          .status = "Couldn’t check",
          .statusWarns = true,
          .retryHint = timeout + retry}},
        {"install timed out",
         {.status = installFailed},
         {.controlTitle = "Check for updates…",
          .status = "Couldn’t update",
          .statusWarns = true,
          .retryHint = timeout + retry}},
        {"ready",
         {.status = idle, .readyVersion = "2.2 (220)"},
         {.ready = "Velmorand 2.2 (220) is available.", .controlTitle = "Check for updates…"}},
        // A build without a feed has nothing to check, whatever the status says.
        {"no updater", {.hasUpdater = false, .status = probeFailed}, {.checks = false}},
    };
    // Streaming the case name makes a failing comparison report which case it was.
    for (const auto& c : cases) EXPECT_EQ(view(c.inputs), c.view) << c.name;
}

TEST(UpdatesSectionPresenter, VersionNamesItsBuildWhenThereIsOne) {
    // An empty build string drops the parenthesised part rather than printing empty brackets.
    EXPECT_EQ(UpdatesSectionPresenter::versionText("1.4.2", "57"), "1.4.2 (57)");
    EXPECT_EQ(UpdatesSectionPresenter::versionText("0.1.0", ""), "0.1.0");
}

TEST(UpdatesSectionPresenter, LicencesOpenAsAFileUrlOnlyWhenTheFileIsThere) {
    SimWorld world;
    SimUrlOpener urls(world);
    // The space and the hash in the folder name must come out percent-encoded in the URL, as %20
    // and %23.
    const auto folder = std::filesystem::path(::testing::TempDir()) / "app folder #1";
    std::filesystem::create_directories(folder);
    const auto file = folder / "THIRD-PARTY-LICENSES.txt";
    // Removes any file left by an earlier run, so the first call sees none and must open nothing.
    std::filesystem::remove(file);
    UpdatesSectionPresenter::openLicenses(file.string(), urls);
    EXPECT_TRUE(urls.opened().empty());

    std::ofstream(file) << "Qt\n";
    UpdatesSectionPresenter::openLicenses(file.string(), urls);
    ASSERT_EQ(urls.opened().size(), 1u);
    EXPECT_TRUE(urls.opened()[0].starts_with("file:///")) << urls.opened()[0];
    EXPECT_TRUE(urls.opened()[0].ends_with("/app%20folder%20%231/THIRD-PARTY-LICENSES.txt")) << urls.opened()[0];
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Velmorand
