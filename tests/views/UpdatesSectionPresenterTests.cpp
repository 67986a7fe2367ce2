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

View view(const UpdatesSectionPresenter::Inputs& inputs) {
    return UpdatesSectionPresenter::view(inputs, shortTimeFormatter("en_GB", "UTC"), page);
}

// Each check status with the one control that fits it; a failure adds its hint.
TEST(UpdatesSectionPresenter, EachStatusShowsItsControlAndText) {
    const Date tenFortyTwo = Date::fromUnix(1'700'000'000 - 1'700'000'000 % 86400 + 10 * 3600 + 42 * 60);
    struct Case {
        const char* name;
        UpdatesSectionPresenter::Inputs inputs;
        View view;
    };
    const Case cases[] = {
        {"at launch", {}, {.controlTitle = "Check for updates…"}},
        {"probing",
         {.status = {Kind::checking}},
         {.controlTitle = "Check for updates…", .controlEnabled = false, .status = "Checking…"}},
        {"up to date, a day ago",
         {.status = {Kind::upToDate}, .lastChecked = tenFortyTwo},
         {.controlTitle = "Check for updates…", .status = "Up to date, checked 10:42"}},
        {"up to date, never checked",
         {.status = {Kind::upToDate}},
         {.controlTitle = "Check for updates…", .status = "Up to date"}},
        {"found",
         {.status = {Kind::available}, .availableVersion = "2.2 (220)"},
         {.control = Control::downloadButton, .controlTitle = "Open download page", .status = "Velmorand 2.2 (220)"}},
        {"found, no version",
         {.status = {Kind::available}},
         {.control = Control::downloadButton, .controlTitle = "Open download page", .status = "Update available"}},
        {"opening",
         {.status = {Kind::installing}},
         {.control = Control::progress, .status = "Opening the download page…"}},
        {"probe timed out",
         {.status = {Kind::failed, "The update server did not answer."}},
         {.controlTitle = "Check for updates…",
          .status = "Couldn’t check",
          .statusWarns = true,
          .retryHint = "The update server did not answer. Try again in a minute, or download the latest from "
                       "velmorand.app/download."}},
        {"install timed out",
         {.status = {Kind::installFailed, "The update did not finish downloading."}},
         {.controlTitle = "Check for updates…",
          .status = "Couldn’t update",
          .statusWarns = true,
          .retryHint = "The update did not finish downloading. Try again in a minute, or download the latest from "
                       "velmorand.app/download."}},
        {"ready",
         {.readyVersion = "2.2 (220)"},
         {.ready = "Velmorand 2.2 (220) is available.", .controlTitle = "Check for updates…"}},
    };
    for (const auto& c : cases) EXPECT_EQ(view(c.inputs), c.view) << c.name;
}

TEST(UpdatesSectionPresenter, VersionNamesItsBuildOrAQuestionMark) {
    EXPECT_EQ(UpdatesSectionPresenter::versionText("1.4.2", "57"), "1.4.2 (57)");
    EXPECT_EQ(UpdatesSectionPresenter::versionText("1.4.2", ""), "1.4.2 (?)");
}

TEST(UpdatesSectionPresenter, LicencesOpenAsAFileUrlOnlyWhenTheFileIsThere) {
    SimWorld world;
    SimUrlOpener urls(world);
    const auto folder = std::filesystem::path(::testing::TempDir()) / "app folder #1";
    std::filesystem::create_directories(folder);
    const auto file = folder / "THIRD-PARTY-LICENSES.txt";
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
