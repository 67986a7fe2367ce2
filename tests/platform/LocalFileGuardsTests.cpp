#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/SettingsFileStore.hpp"
#include "Platform/linux/XdgAutostartLoginItem.hpp"
#include "Platform/linux/XdgFileStore.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "platform/LinuxTestHome.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

class CountingLog final : public SystemLog {
public:
    void info(std::string_view, std::string_view, std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string nested(int depth) {
    return R"({"values":{"deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

class SettingsFileGuards : public ::testing::Test {
protected:
    LinuxTestHome home;
    QtMainLoop loop;
    CountingLog log;
    std::string folder = SettingsFileStore::standardFolder();
    std::string path = folder + "/settings.json";

    void SetUp() override { std::filesystem::create_directories(folder); }
};

// Each of these is moved aside whole and a fresh file written in its place, no larger than the
// input: a hostile file can neither blow the stack nor be rewritten many times its size.
TEST_F(SettingsFileGuards, AFileTooLargeOrTooDeepIsMovedAsideUnparsed) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"100,000 nested arrays", nested(100'000)},
        {"3,000 nested arrays", nested(3'000)},
        {"65 nested arrays", nested(63)},
        {"over 1 MiB", R"({"values":{"long":")" + std::string(1 << 20, 'x') + "\"}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        write(path, c.text);
        {
            SettingsFileStore store(loop, log);
            EXPECT_FALSE(store.data("deep"));
            VelmorandCore::setBool(store, "fresh", true);
        }
        EXPECT_EQ(contents(path + ".bad"), c.text);
        EXPECT_LE(std::filesystem::file_size(path), c.text.size());
        EXPECT_NE(contents(path).find("\"fresh\": true"), std::string::npos);
    }
}

TEST_F(SettingsFileGuards, SixtyTwoLevelsOfValueAreStillSettings) {
    write(path, nested(62));
    SettingsFileStore store(loop, log);
    EXPECT_TRUE(store.data("deep"));
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

TEST_F(SettingsFileGuards, AFifoInPlaceOfTheFileDoesNotHangTheStart) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    SettingsFileStore store(loop, log);
    EXPECT_FALSE(store.data("anything"));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().find("Could not read settings"), std::string::npos);
}

TEST_F(SettingsFileGuards, ALinkedFileIsWrittenThroughToItsTarget) {
    const auto target = home.root() + "/dotfiles/velmorand-settings.json";
    std::filesystem::create_directories(home.root() + "/dotfiles");
    write(target, R"({"values":{"kept":true}})");
    std::filesystem::create_symlink("../../dotfiles/velmorand-settings.json", path);
    {
        SettingsFileStore store(loop, log);
        EXPECT_EQ(VelmorandCore::storedBool(store, "kept"), true);
        VelmorandCore::setBool(store, "fresh", true);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_NE(contents(target).find("\"fresh\": true"), std::string::npos);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"settings.json"}));
}

TEST_F(SettingsFileGuards, TemporaryFilesOfAKilledWriteAreRemovedAtStart) {
    write(folder + "/.settings.json.a1B2c3", "half written");
    write(folder + "/.settings.json.notours", "kept");
    write(folder + "/notes.txt", "kept");
    SettingsFileStore store(loop, log);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".settings.json.notours", "notes.txt"}));
}

TEST(AppFolderGuards, TemporaryFilesOfAnyNameAreRemovedAndTheFilesKept) {
    LinuxTestHome home;
    const auto folder = XdgFileStore::standardFolder();
    std::filesystem::create_directories(folder);
    for (const char* name :
         {".recent-locks.json.Zx81Qa", ".usage-stats.json.000000", "recent-locks.json", ".hidden", "debug-log.csv"}) {
        write(folder + "/" + name, "x");
    }
    XdgFileStore files;
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".hidden", "debug-log.csv", "recent-locks.json"}));
}

TEST(AppFolderGuards, AFifoAmongTheAppsFilesFailsAtOnce) {
    LinuxTestHome home;
    XdgFileStore files;
    ASSERT_FALSE(files.replace("recent-locks.json", "[]"));
    ASSERT_EQ(::mkfifo((files.folder() + "/missed-locks.jsonl").c_str(), 0600), 0);
    EXPECT_FALSE(files.read("missed-locks.jsonl"));
    EXPECT_TRUE(files.append("missed-locks.jsonl", "line\n"));  // a failure, at once
}

TEST(AutostartGuards, TheEntryNeverNamesADeletedProgram) {
    EXPECT_EQ(XdgAutostartLoginItem::withoutDeletedMark("/usr/bin/velmorand (deleted)"), "/usr/bin/velmorand");
    EXPECT_EQ(XdgAutostartLoginItem::withoutDeletedMark("/usr/bin/velmorand"), "/usr/bin/velmorand");
    EXPECT_EQ(XdgAutostartLoginItem::withoutDeletedMark("/opt/(deleted) app/velmorand"),
              "/opt/(deleted) app/velmorand");

    LinuxTestHome home;
    const auto folder = XdgAutostartLoginItem::standardFolder();
    std::filesystem::create_directories(folder);
    write(folder + "/.velmorand.desktop.q1W2e3", "half written");
    write(folder + "/.other-app.desktop.q1W2e3", "not ours");
    XdgAutostartLoginItem item(folder, "/usr/bin/velmorand");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".other-app.desktop.q1W2e3"}));
}

}  // namespace
