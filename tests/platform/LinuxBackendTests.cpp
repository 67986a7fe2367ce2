/*
 * Exercises the Linux backends one at a time: XDG folder resolution, the file modes XdgFileStore
 * keeps, the settings file's encoding and how it handles unreadable files, desktop-entry quoting
 * and the enabled state of the autostart item, journal field building, and boot-time parsing.
 * Tests that touch files or the environment make their own LinuxTestHome, which restores HOME and
 * the XDG variables and removes its folder when the test ends. NullLog collects the logged texts
 * so a test can check what was reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/linux/JournalSystemLog.hpp"
#include "Platform/linux/LinuxClock.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/SettingsFileStore.hpp"
#include "Platform/linux/XdgAutostartLoginItem.hpp"
#include "Platform/linux/XdgDirs.hpp"
#include "Platform/linux/XdgFileStore.hpp"
#include "platform/LinuxTestHome.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

// Keeps only the text argument and drops subsystem and category, so tests search plain messages.
class NullLog final : public SystemLog {
public:
    void info(std::string_view, std::string_view, std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

}  // namespace

// LinuxTestHome points XDG_DATA_HOME at root/data and XDG_CONFIG_HOME at root/config, so the first
// two checks see those values used as given. The empty and relative values that follow fall back
// to paths under HOME, which is root/home.
TEST(XdgDirs, VariablesThatAreUnsetEmptyOrRelativeGiveTheDefaults) {
    LinuxTestHome home;
    EXPECT_EQ(xdg::dataHome(), home.root() + "/data");
    EXPECT_EQ(xdg::configHome(), home.root() + "/config");
    for (const char* value : {"", "relative/path"}) {
        ::setenv("XDG_DATA_HOME", value, 1);
        ::setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(xdg::dataHome(), home.root() + "/home/.local/share");
        EXPECT_EQ(xdg::configHome(), home.root() + "/home/.config");
    }
    ::unsetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, the store falls back to its folder under ~/.local/share.
    // XDG_CONFIG_HOME is still relative here until the LinuxTestHome destructor restores it.
    EXPECT_EQ(XdgFileStore::standardFolder(), home.root() + "/home/.local/share/Velmorand");
}

TEST(XdgFileStore, KeepsItsFolderAndFilesPrivate) {
    LinuxTestHome home;
    NullLog log;
    XdgFileStore files(log, {});
    // append and replace return a failure that is empty on success, so ASSERT_FALSE means the
    // write succeeded.
    ASSERT_FALSE(files.append("debug.log", "line\n"));
    ASSERT_FALSE(files.replace("state.json", "{}"));
    // The folder must be owner-only at 0700 and each file 0600.
    EXPECT_EQ(modeOf(files.folder()), 0700u);
    EXPECT_EQ(modeOf(files.folder() + "/debug.log"), 0600u);
    EXPECT_EQ(modeOf(files.folder() + "/state.json"), 0600u);
    // A folder that someone opened up is closed again on the next write.
    ::chmod(files.folder().c_str(), 0755);
    // Any write restores the folder's mode, not only the first write.
    ASSERT_FALSE(files.append("debug.log", "line\n"));
    EXPECT_EQ(modeOf(files.folder()), 0700u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files.folder()), {}), 2);
}

// Values that parse as JSON are nested as JSON: engineSettings becomes an object and "true"
// becomes a bare true. Text that is not exactly JSON, such as " true" with its leading space,
// stays a quoted string, and bytes that are not text are written as hex ("\xff\x00" becomes
// "ff00"). Decoding the encoded text must give back exactly the same map.
TEST(SettingsFileStore, NestsJsonValuesLegiblyAndKeepsOtherBytesExact) {
    const CachedKeyValueStore::Values values = {
        {"engineSettings", R"({"armDelay":5,"nearThreshold":-54})"},
        {"showMenuBarIcon", "true"},
        {"spaced", " true"},
        {"broken", "{not json"},
        {"binary", std::string("\xff\x00", 2)},
    };
    const auto text = encodeSettingsFile(values);
    // The six-space indent shows that the nested object is pretty-printed one level inside the
    // top-level object.
    EXPECT_NE(text.find("\"engineSettings\": {\n      \"armDelay\": 5,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"showMenuBarIcon\": true"), std::string::npos);
    EXPECT_NE(text.find("\"spaced\": \" true\""), std::string::npos);
    EXPECT_NE(text.find("\"binary\": \"ff00\""), std::string::npos);
    EXPECT_EQ(decodeSettingsFile(text), values);
    for (const char* bad : {"", "[]", "{\"values\": 3}", "{\"texts\": {\"a\": 1}}", "{\"bytes\": {\"a\": \"f\"}}",
                            "{\"bytes\": {\"a\": \"zz\"}}", "{\"values\": {}} trailing"}) {
        // Each input must be rejected: empty text, a top level that is not an object, a wrong type
        // under values, texts or bytes, hex of odd length or with non-hex digits, and bytes after
        // the object.
        EXPECT_FALSE(decodeSettingsFile(bad)) << bad;
    }
}

// An unreadable file goes to the first free backup name. .bad is already taken, so it lands at
// .bad.1. The store then starts empty and writes a fresh file at 0600 in a 0700 folder.
TEST(SettingsFileStore, MovesAnUnreadableFileAsideAndNeverOverwritesOneUnseen) {
    LinuxTestHome home;
    QtMainLoop loop;
    NullLog log;
    const auto folder = SettingsFileStore::standardFolder();
    const auto path = folder + "/settings.json";
    write(path, "first bad");
    write(path + ".bad", "older bad");
    {
        // The block destroys the store before the files on disk are checked.
        SettingsFileStore store(loop, log);
        EXPECT_FALSE(store.data("anything"));
        VelmorandCore::setBool(store, "fresh", true);
    }
    EXPECT_EQ(contents(path + ".bad"), "older bad");
    EXPECT_EQ(contents(path + ".bad.1"), "first bad");
    EXPECT_NE(contents(path).find("\"fresh\": true"), std::string::npos);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().find("moved to " + path + ".bad.1"), std::string::npos);

    // With every name for a bad copy taken, the file stays where it is and is not overwritten.
    write(path, "second bad");
    // .bad and .bad.1 are taken already, and this fills .bad.2 through .bad.9, so no backup name
    // is left. The store must then keep changes in memory and leave "second bad" untouched on
    // disk.
    for (int copy = 2; copy < 10; ++copy) write(path + ".bad." + std::to_string(copy), "taken");
    SettingsFileStore store(loop, log);
    VelmorandCore::setBool(store, "kept in memory", true);
    EXPECT_EQ(contents(path), "second bad");
    EXPECT_EQ(VelmorandCore::storedBool(store, "kept in memory"), true);
}

// The path is wrapped in double quotes and % is doubled. A double quote, a backslash, $ and a
// backtick each get a backslash that the file's own escaping then doubles, for example "/a\"b"
// becomes "/a\\"b". A newline is written as the two characters \n.
TEST(XdgAutostartLoginItem, QuotesTheExecutableByTheDesktopEntryRules) {
    struct Case {
        const char* executable;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/Velmorand App/50%/velmorand", R"("/opt/Velmorand App/50%%/velmorand")"},
        {"/usr/bin/velmorand", R"("/usr/bin/velmorand")"},
        {"/a\"b", R"("/a\\"b")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/$HOME/`x`", R"("/\\$HOME/\\`x\\`")"},
        {"/line\nbreak", R"("/line\nbreak")"},
    };
    for (const auto& c : cases) EXPECT_EQ(XdgAutostartLoginItem::execValue(c.executable), c.exec) << c.executable;
}

TEST(XdgAutostartLoginItem, EnabledOnlyWhenTheEntryIsOursAndSwitchedOn) {
    LinuxTestHome home;
    const std::string executable = "/opt/Velmorand App/50%/velmorand";
    XdgAutostartLoginItem item(XdgAutostartLoginItem::standardFolder(), executable);
    // enable returns an empty failure on success and writes velmorand.desktop under
    // XDG_CONFIG_HOME/autostart.
    ASSERT_FALSE(item.enable());
    const auto path = home.root() + "/config/autostart/velmorand.desktop";
    const auto entry = contents(path);
    EXPECT_NE(entry.find("\nExec=\"/opt/Velmorand App/50%%/velmorand\"\n"), std::string::npos) << entry;
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n"));
    EXPECT_TRUE(item.isEnabled());

    const auto exec = "Exec=" + XdgAutostartLoginItem::execValue(executable);
    // The item counts as enabled only when all of these hold: its exact Exec line, trimmed of
    // surrounding spaces, sits under [Desktop Entry]; the line is not commented out; and neither
    // Hidden=true nor X-GNOME-Autostart-enabled=false is present.
    const std::pair<std::string, bool> cases[] = {
        {"[Desktop Entry]\n" + exec + "\n", true},
        {"[Desktop Entry]\n  " + exec + "  \nHidden=false\n", true},
        {"[Desktop Entry]\n" + exec + "\nHidden=true\n", false},
        {"[Desktop Entry]\n" + exec + "\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=\"/usr/bin/other\"\n", false},
        {"[Other Group]\n" + exec + "\n", false},
        {"[Desktop Entry]\n#" + exec + "\n", false},
    };
    for (const auto& [text, enabled] : cases) {
        write(path, text);
        EXPECT_EQ(item.isEnabled(), enabled) << text;
    }
}

TEST(JournalSystemLog, WritesOneInformationalLineUnderOurIdentifier) {
    // Each line break becomes a space, and a CR LF pair becomes a single space ("lock\r\n" gives
    // "lock "), so the text "FAKE=1" can never start a field of its own.
    const auto fields = JournalSystemLog::fields("velmorand", "lock\r\n", "locked\nFAKE=1\r");
    EXPECT_EQ(fields, (std::vector<std::string>{"MESSAGE=locked FAKE=1 ", "PRIORITY=6", "SYSLOG_IDENTIFIER=velmorand",
                                                "VELMORAND_SUBSYSTEM=velmorand", "VELMORAND_CATEGORY=lock "}));
    // With no journal available, info must return without failing or throwing.
    JournalSystemLog().info("velmorand", "test", "without a journal this is dropped quietly");
}

TEST(LinuxClock, ReadsTheBootTimeFromProcStat) {
    // parseBootTime takes the seconds after "btime" from anywhere in the text. A missing btime
    // line, trailing non-digits or an empty value all give nothing.
    const auto boot = LinuxClock::parseBootTime("cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 9\n");
    EXPECT_EQ(boot, VelmorandCore::Date::fromUnix(1700000000));
    EXPECT_FALSE(LinuxClock::parseBootTime("cpu 1\n"));
    EXPECT_FALSE(LinuxClock::parseBootTime("btime 12x\n"));
    EXPECT_FALSE(LinuxClock::parseBootTime("btime \n"));
}
