#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/linux/XdgCrashReportFolder.hpp"
#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/CrashReporter.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "platform/LinuxTestHome.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Date;
namespace fs = std::filesystem;

namespace {

std::string fixture() { return contents(VELMORAND_FIXTURES "/crash/Velmorand-2024-05-01-101010.ips"); }

class CrashFolderTest : public ::testing::Test {
protected:
    std::string folder = makeTemporaryFolder("velmorand-crashes");
    ~CrashFolderTest() override { fs::remove_all(folder); }

    // A report with its modification time, to the nanosecond.
    void put(const std::string& name, timespec modified, const std::string& text) {
        write(folder + "/" + name, text);
        const timespec times[2] = {modified, modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0), 0);
    }
};

}  // namespace

TEST_F(CrashFolderTest, ListsRegularFilesWithTheirTimesAndReadsUpToFourMegabytes) {
    const timespec t{1'800'000'000, 123'456'789};
    put("Velmorand-a.ips", t, fixture());
    put("Velmorand-big.ips", t, std::string(CrashReportFolder::mostBytes + 1, ' '));
    put("Velmorand-limit.ips", t, std::string(CrashReportFolder::mostBytes, ' '));
    fs::create_directory(folder + "/Velmorand-folder.ips");
    fs::create_symlink(folder + "/Velmorand-a.ips", folder + "/Velmorand-link.ips");

    const XdgCrashReportFolder crashes(folder);
    auto listing = crashes.list();
    std::sort(listing.begin(), listing.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[0].name, "Velmorand-a.ips");
    EXPECT_EQ(listing[0].modified, fileDate(t));
    EXPECT_NEAR(listing[0].modified.unixSeconds(), 1'800'000'000.123456789, 1e-6);
    EXPECT_EQ(crashes.read("Velmorand-a.ips"), fixture());
    EXPECT_EQ(crashes.read("Velmorand-big.ips"), std::nullopt);
    EXPECT_TRUE(crashes.read("Velmorand-limit.ips"));
    EXPECT_EQ(crashes.read("Velmorand-missing.ips"), std::nullopt);
    EXPECT_EQ(crashes.path("Velmorand-a.ips"), folder + "/Velmorand-a.ips");
    EXPECT_TRUE(XdgCrashReportFolder(folder + "/none").list().empty());
}

// The files' times, with their nanoseconds, go through one conversion, so the report marked seen
// compares equal to itself at the next launch.
TEST_F(CrashFolderTest, AReportSeenUntilItsOwnTimeIsNotOfferedAgain) {
    SimWorld world(1, Date::fromUnix(1'800'000'100));
    VelmorandCore::InMemoryKeyValueStore defaults;
    SimMailComposer mail(world);
    SimUrlOpener urls(world);
    SimFileRevealer revealer(world);
    CrashReporter reporter({world.loop(), world.clock(), defaults, mail, urls, revealer},
                           std::make_shared<XdgCrashReportFolder>(folder), "support@velmorand.example");
    const auto offered = [&]() -> std::optional<std::string> {
        reporter.check();
        world.runDue();
        const auto& pending = reporter.pending().value();
        return pending ? std::optional(fs::path(pending->file).filename().string()) : std::nullopt;
    };
    const timespec t{1'800'000'000, 987'654'321};
    put("Velmorand-first.ips", t, fixture());
    defaults.setData(
        CrashReporter::seenUntilKey,
        VelmorandCore::json::dump(VelmorandCore::json::date(fileDate(t), VelmorandCore::DateForm::secondsSince2001))
            .value());
    EXPECT_EQ(offered(), std::nullopt);

    put("Velmorand-second.ips", {t.tv_sec + 1, t.tv_nsec}, fixture());
    EXPECT_EQ(offered(), "Velmorand-second.ips");
    reporter.markSeen();
    EXPECT_EQ(offered(), std::nullopt);
}
