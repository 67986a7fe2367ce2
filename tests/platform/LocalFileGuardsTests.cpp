/*
 * Tests how the settings store, the app file store, the crash handler and the autostart item
 * handle unusual or hostile files. These cover oversized or very deeply nested settings, FIFOs in
 * place of files, symbolic links to files, to folders or to nothing, and temporary files left by
 * killed writes. Tests that touch files run in their own LinuxTestHome, and CountingLog collects
 * the logged texts so exact lines can be counted. SettingsFileGuards creates the settings folder
 * before each of its tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/linux/CrashHandler.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/SettingsFileStore.hpp"
#include "Platform/linux/XdgAutostartLoginItem.hpp"
#include "Platform/linux/XdgFileStore.hpp"
#include "Velmorand/shell/AppModel.hpp"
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

// Includes hidden names and sorts them, so the folder's whole contents can be compared with one
// vector.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds one value nested depth arrays deep inside two objects. For example, nested(2) gives
// {"values":{"deep":[[]]}}, which is 4 levels; so nested(62) is 64 levels and nested(63) is 65.
std::string nested(int depth) {
    return R"({"values":{"deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

class SettingsFileGuards : public ::testing::Test {
protected:
    LinuxTestHome home;
    QtMainLoop loop;
    CountingLog log;
    // Members are initialized in order, so home has already set the XDG variables when the
    // settings folder is worked out from them.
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
    // The first three cases are too deep and the last is too large. Each must go to .bad byte for
    // byte without being parsed.
    const Case cases[] = {
        {"100,000 nested arrays", nested(100'000)},
        {"3,000 nested arrays", nested(3'000)},
        {"65 nested arrays", nested(63)},
        {"over 1 MiB", R"({"values":{"long":")" + std::string(1 << 20, 'x') + "\"}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder so .bad is free and the copy lands there.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        write(path, c.text);
        {
            SettingsFileStore store(loop, log);
            EXPECT_FALSE(store.data("deep"));
            VelmorandCore::setBool(store, "fresh", true);
        }
        EXPECT_EQ(contents(path + ".bad"), c.text);
        // The fresh file holds only "fresh", so it is never larger than the rejected input.
        EXPECT_LE(std::filesystem::file_size(path), c.text.size());
        EXPECT_NE(contents(path).find("\"fresh\": true"), std::string::npos);
    }
}

TEST_F(SettingsFileGuards, SixtyTwoLevelsOfValueAreStillSettings) {
    // 62 arrays plus the two objects is 64 levels, which must still be read as settings and leave
    // no .bad copy.
    write(path, nested(62));
    SettingsFileStore store(loop, log);
    EXPECT_TRUE(store.data("deep"));
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

TEST_F(SettingsFileGuards, AFifoInPlaceOfTheFileDoesNotHangTheStart) {
    // Opening a FIFO for reading blocks until a writer appears, so the store must detect it and
    // report it as unreadable.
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
    // The relative link is resolved from the settings folder. Saving must write through it to the
    // target, keep the link, and leave no temporary file in the folder.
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

// The moved-aside settings are still the user's, kept as private as the file that takes their
// place; a link moved aside leaves its target as the user made it.
TEST_F(SettingsFileGuards, UnreadableSettingsMovedAsideArePrivateAndALinksTargetIsLeftAlone) {
    write(path, "[[[");
    ::chmod(path.c_str(), 0644);
    { SettingsFileStore store(loop, log); }
    EXPECT_EQ(contents(path + ".bad"), "[[[");
    EXPECT_EQ(modeOf(path + ".bad"), 0600u);

    const auto target = home.root() + "/dotfiles/settings.json";
    write(target, "[[[");
    ::chmod(target.c_str(), 0644);
    // .bad is taken now, so the link goes to .bad.1 and stays a link, while its target keeps its
    // mode and content.
    std::filesystem::create_symlink(target, path);
    { SettingsFileStore store(loop, log); }
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".bad.1"));
    EXPECT_EQ(modeOf(target), 0644u);
    EXPECT_EQ(contents(target), "[[[");
}

TEST_F(SettingsFileGuards, TemporaryFilesOfAKilledWriteAreRemovedAtStart) {
    // Only the dot, the settings file's name, a dot and six letters or digits count as a leftover
    // temporary file; ".notours" has seven and is kept.
    write(folder + "/.settings.json.a1B2c3", "half written");
    write(folder + "/.settings.json.notours", "kept");
    write(folder + "/notes.txt", "kept");
    SettingsFileStore store(loop, log);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".settings.json.notours", "notes.txt"}));
}

// Other programs' files may share the folder: only the temporary files of the app's own are its
// to remove.
TEST(AppFolderGuards, OnlyTheTemporaryFilesOfItsOwnFilesAreRemoved) {
    LinuxTestHome home;
    CountingLog log;
    const auto folder = XdgFileStore::standardFolder();
    std::filesystem::create_directories(folder);
    // Only the six-character suffixes after the app's own file names are removed. ".notes" is not
    // one of the app's files, "abc12" has five characters and "ab-123" has a hyphen, so those are
    // kept.
    for (const char* name :
         {".recent-locks.json.Zx81Qa", ".usage-stats.json.000000", ".diagnostics.log.a1B2c3", ".notes.abc123",
          ".recent-locks.json.abc12", ".recent-locks.json.ab-123", "recent-locks.json", ".hidden"}) {
        write(folder + "/" + name, "x");
    }
    XdgFileStore files(log, AppModel::replacedFiles);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".hidden", ".notes.abc123", ".recent-locks.json.ab-123",
                                                         ".recent-locks.json.abc12", "recent-locks.json"}));
}

TEST(AppFolderGuards, AFifoAmongTheAppsFilesFailsAtOnce) {
    LinuxTestHome home;
    CountingLog log;
    XdgFileStore files(log, {});
    // The replace creates the app folder so the FIFO can be made inside it.
    ASSERT_FALSE(files.replace("recent-locks.json", "[]"));
    ASSERT_EQ(::mkfifo((files.folder() + "/missed-locks.jsonl").c_str(), 0600), 0);
    EXPECT_FALSE(files.read("missed-locks.jsonl"));
    // append returns a failure instead of blocking on the FIFO.
    EXPECT_TRUE(files.append("missed-locks.jsonl", "line\n"));  // a failure, at once
}

// Folders the user made links to folders elsewhere, with modes of their own: a shared setgid
// folder among them.
TEST(LinkedFolders, AreUsedAsTheyAreAndNothingIsChangedThroughTheLink) {
    // Linked folders are used as they are, and the targets' modes, including the setgid 02775,
    // must come out unchanged.
    LinuxTestHome home;
    QtMainLoop loop;
    CountingLog log;
    struct Linked {
        std::string link;
        std::string target;
        mode_t mode;
    };
    const std::string elsewhere = home.root() + "/elsewhere";
    const Linked crashes{home.root() + "/state/Velmorand/crashes", elsewhere + "/crashes", 0755};
    const Linked config{SettingsFileStore::standardFolder(), elsewhere + "/config", 02775};
    const Linked data{XdgFileStore::standardFolder(), elsewhere + "/data", 0755};
    for (const auto& linked : {crashes, config, data}) {
        std::filesystem::create_directories(linked.target);
        ASSERT_EQ(::chmod(linked.target.c_str(), linked.mode), 0);
        std::filesystem::create_directories(std::filesystem::path(linked.link).parent_path());
        std::filesystem::create_directory_symlink(linked.target, linked.link);
    }

    // The crash handler refuses a linked folder outright and returns the reason, so its target
    // stays empty.
    const auto crashFolder = installCrashHandler(crashes.link, {.appVersion = "2.1", .build = "214"});
    ASSERT_TRUE(crashFolder);
    EXPECT_EQ(crashFolder->text, crashes.link + " is a symbolic link, which is not followed");
    // The first start writes through the links and the second reads the same values back through
    // them.
    for (int start = 0; start < 2; ++start) {
        SettingsFileStore settings(loop, log);
        XdgFileStore files(log, AppModel::replacedFiles);
        if (start == 0) {
            VelmorandCore::setBool(settings, "kept", true);
            ASSERT_FALSE(files.replace("usage-stats.json", "{}"));
            ASSERT_FALSE(files.append("diagnostics.log", "line\n"));
        } else {
            EXPECT_EQ(VelmorandCore::storedBool(settings, "kept"), true);
            const auto read = files.read("diagnostics.log");
            EXPECT_TRUE(read && read.value() == "line\n");
        }
    }

    for (const auto& linked : {crashes, config, data}) {
        EXPECT_TRUE(std::filesystem::is_symlink(linked.link)) << linked.link;
        EXPECT_EQ(modeOf(linked.target), linked.mode) << linked.target;
    }
    EXPECT_TRUE(std::filesystem::is_empty(crashes.target));
    for (const auto& file :
         {config.target + "/settings.json", data.target + "/usage-stats.json", data.target + "/diagnostics.log"}) {
        // Files the stores create inside a linked folder are still 0600.
        EXPECT_EQ(modeOf(file), 0600u) << file;
    }
    // Each store logs the linked-folder line once per start, so two starts give exactly two.
    const auto saidOnEachStart = [&](const std::string& line) { return std::ranges::count(log.lines, line) == 2; };
    EXPECT_TRUE(saidOnEachStart("The settings folder " + config.link +
                                " is a link to a folder: used as it is, its mode left as it is."));
    EXPECT_TRUE(saidOnEachStart("The app folder " + data.link +
                                " is a link to a folder: used as it is, its mode left as it is."));
}

// Settings in memory and no app files, as with an unreadable store, and nothing on disk touched.
TEST(LinkedFolders, ALinkToAnythingButAFolderIsRefusedWithItsReason) {
    // Both cases must give settings kept in memory, app files that fail with the reason, and
    // nothing on disk changed.
    QtMainLoop loop;
    struct Case {
        const char* reason;
        bool toAFile;  // else to nothing
    };
    for (const auto& c :
         {Case{"a link to something that is not a folder", true}, Case{"a link that leads nowhere", false}}) {
        SCOPED_TRACE(c.reason);
        LinuxTestHome home;
        CountingLog log;
        const auto target = home.root() + "/elsewhere/settings";
        if (c.toAFile) {
            write(target, "not a folder");
            ::chmod(target.c_str(), 0644);
        }
        const auto configFolder = SettingsFileStore::standardFolder();
        const auto dataFolder = XdgFileStore::standardFolder();
        // Both the settings folder and the app folder link to the same target.
        for (const auto& folder : {configFolder, dataFolder}) {
            std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
            std::filesystem::create_symlink(target, folder);
        }
        {
            SettingsFileStore settings(loop, log);
            VelmorandCore::setBool(settings, "fresh", true);
            EXPECT_EQ(VelmorandCore::storedBool(settings, "fresh"), true);
            XdgFileStore files(log, AppModel::replacedFiles);
            const auto failure = files.replace("usage-stats.json", "{}");
            ASSERT_TRUE(failure);
            // The reason names which kind of link was refused.
            EXPECT_EQ(failure->text, "the app folder " + dataFolder + " cannot be used: " + c.reason);
            EXPECT_FALSE(files.read("usage-stats.json"));
        }
        for (const auto& [what, folder] : {std::pair{"settings", configFolder}, std::pair{"app", dataFolder}}) {
            const std::string line = std::string("Cannot use the ") + what + " folder " + folder + ": " + c.reason +
                                     ". Nothing is read from it or written to it until the app starts again.";
            // Each store logs its refusal exactly once for the start.
            EXPECT_EQ(std::ranges::count(log.lines, line), 1) << line;
            EXPECT_TRUE(std::filesystem::is_symlink(folder));
        }
        if (c.toAFile) {
            EXPECT_EQ(contents(target), "not a folder");
            EXPECT_EQ(modeOf(target), 0644u);
        } else {
            // A link that leads nowhere must not lead the stores to create its target.
            EXPECT_FALSE(std::filesystem::exists(home.root() + "/elsewhere"));
        }
    }
}

TEST(AutostartGuards, TheEntryNeverNamesADeletedProgram) {
    // Only a trailing " (deleted)" is removed; the same words in the middle of a path stay.
    EXPECT_EQ(XdgAutostartLoginItem::withoutDeletedMark("/usr/bin/velmorand (deleted)"), "/usr/bin/velmorand");
    EXPECT_EQ(XdgAutostartLoginItem::withoutDeletedMark("/usr/bin/velmorand"), "/usr/bin/velmorand");
    EXPECT_EQ(XdgAutostartLoginItem::withoutDeletedMark("/opt/(deleted) app/velmorand"),
              "/opt/(deleted) app/velmorand");

    LinuxTestHome home;
    const auto folder = XdgAutostartLoginItem::standardFolder();
    std::filesystem::create_directories(folder);
    write(folder + "/.velmorand.desktop.q1W2e3", "half written");
    write(folder + "/.other-app.desktop.q1W2e3", "not ours");
    // Constructing the item removes its own half-written entry but leaves another program's
    // temporary file.
    XdgAutostartLoginItem item(folder, "/usr/bin/velmorand");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".other-app.desktop.q1W2e3"}));
}

}  // namespace
