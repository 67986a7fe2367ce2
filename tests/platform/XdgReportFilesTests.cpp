#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/XdgReportFiles.hpp"
#include "platform/LinuxTestHome.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
namespace fs = std::filesystem;

namespace {

const std::string reportName = "velmorand-report-2024-05-06-1403.txt";

// Sets or clears variables the test home leaves alone, and puts them back afterwards.
class Variables {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Variables() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class XdgReportFilesTest : public ::testing::Test {
protected:
    LinuxTestHome home;
    const std::string folder = home.root() + "/cache/Velmorand/reports";
    // Somewhere another user could point a link at.
    const std::string elsewhere = home.root() + "/elsewhere";
};

}  // namespace

TEST_F(XdgReportFilesTest, TheFolderIsTheRuntimeOneElseInTheCacheNeverTheSharedTmp) {
    Variables variables;
    variables.set("XDG_RUNTIME_DIR", "/run/user/1000");
    variables.set("XDG_CACHE_HOME", "/var/cache-of-user");
    EXPECT_EQ(XdgReportFiles::standardFolder(), "/run/user/1000/Velmorand");
    for (const char* unusable : {"", "relative/run"}) {
        variables.set("XDG_RUNTIME_DIR", unusable);
        EXPECT_EQ(XdgReportFiles::standardFolder(), "/var/cache-of-user/Velmorand/reports") << unusable;
    }
    variables.set("XDG_RUNTIME_DIR", nullptr);
    variables.set("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(XdgReportFiles::standardFolder(), home.root() + "/home/.cache/Velmorand/reports");
    variables.set("XDG_CACHE_HOME", "cache");
    EXPECT_EQ(XdgReportFiles::standardFolder(), home.root() + "/home/.cache/Velmorand/reports");
}

TEST_F(XdgReportFilesTest, TheFileIs0600InA0700Folder) {
    const mode_t previous = ::umask(0);  // a mask that would let the group and others in
    XdgReportFiles files(folder);
    const auto path = files.write(reportName, "report\n");
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_EQ(path.value(), folder + "/" + reportName);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(path.value()), 0600u);

    // A folder someone opened up is closed again before the next file goes in.
    ::chmod(folder.c_str(), 0777);
    ASSERT_TRUE(files.write(reportName, "again\n"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(path.value()), 0600u);
    EXPECT_EQ(contents(path.value()), "again\n");
    ::umask(previous);
}

TEST_F(XdgReportFilesTest, ALinkPlantedAsTheFolderIsNotFollowed) {
    write(elsewhere + "/velmorand-report-theirs.txt", "theirs");
    fs::create_directories(fs::path(folder).parent_path());
    fs::create_directory_symlink(elsewhere, folder);
    const mode_t before = modeOf(elsewhere);
    XdgReportFiles files(folder);

    EXPECT_FALSE(files.write(reportName, "report"));
    EXPECT_TRUE(files.sweep());
    EXPECT_EQ(namesIn(elsewhere), std::vector<std::string>{"velmorand-report-theirs.txt"});
    EXPECT_EQ(modeOf(elsewhere), before);
    EXPECT_TRUE(fs::is_symlink(folder));
}

TEST_F(XdgReportFilesTest, ALinkPlantedAtTheFilesNameIsReplacedNotFollowed) {
    write(elsewhere + "/victim.txt", "keep me");
    fs::create_directories(folder);
    fs::create_symlink(elsewhere + "/victim.txt", folder + "/" + reportName);

    XdgReportFiles files(folder);
    const auto path = files.write(reportName, "report");
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_FALSE(fs::is_symlink(path.value()));
    EXPECT_EQ(contents(path.value()), "report");
    EXPECT_EQ(contents(elsewhere + "/victim.txt"), "keep me");
}

TEST_F(XdgReportFilesTest, AFolderOfAnotherUserIsRefused) {
    fs::create_directories(folder);
    XdgReportFiles files(folder, ::geteuid() + 1);
    const auto written = files.write(reportName, "report");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EPERM);
    write(folder + "/" + reportName, "theirs");
    EXPECT_TRUE(files.sweep());
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{reportName});
    EXPECT_EQ(contents(folder + "/" + reportName), "theirs");
}

TEST_F(XdgReportFilesTest, TheSweepNeitherFollowsLinksNorEntersFolders) {
    write(elsewhere + "/velmorand-report-victim.txt", "keep me");
    write(folder + "/velmorand-report-dir/velmorand-report-inner.txt", "inner");
    write(folder + "/velmorand-report-old.txt", "old");
    write(folder + "/other.txt", "other");
    fs::create_symlink(elsewhere + "/velmorand-report-victim.txt", folder + "/velmorand-report-link.txt");
    fs::create_directory_symlink(elsewhere, folder + "/velmorand-report-linked-dir");

    EXPECT_FALSE(XdgReportFiles(folder).sweep());
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"other.txt", "velmorand-report-dir"}));
    EXPECT_EQ(namesIn(folder + "/velmorand-report-dir"), std::vector<std::string>{"velmorand-report-inner.txt"});
    EXPECT_EQ(contents(elsewhere + "/velmorand-report-victim.txt"), "keep me");
}
