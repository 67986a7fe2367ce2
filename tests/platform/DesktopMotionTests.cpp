/*
 * Tests how the desktop's wish for less motion is read. kdeAnimationFactor parses the text of a
 * kdeglobals file. desktopReducesMotion combines GNOME's enable-animations switch from a schema
 * folder with the first KDE factor found across a list of config folders. standardMotionPlaces
 * builds that list from the XDG variables. The fixture gives each case folders of its own and
 * deletes the config folders when the test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Platform/linux/DesktopMotion.hpp"
#include "platform/GSettingsValues.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

TEST(DesktopMotion, KdesFactorIsReadFromItsGroupOnly) {
    struct Case {
        const char* text;
        std::optional<double> factor;
    };
    // The factor counts only inside a [KDE] group. Spaces around '=', CRLF line ends and [$i]
    // markers on the group or key are accepted, and of two copies of the key the later one wins. A
    // localized key, a comma decimal, a key without '=', a key outside the group and the garbled
    // text all give no factor.
    const Case cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", 0},
        {"[General]\nx=1\n\n[KDE]\r\nAnimationDurationFactor = 0.5\r\nSingleClick=false\n", 0.5},
        {"[KDE][$i]\nAnimationDurationFactor[$i]=0", 0},
        {"[KDE]\nAnimationDurationFactor=1\nAnimationDurationFactor=0\n", 0},
        {"[Other]\nAnimationDurationFactor=0\n[KDE]\n", std::nullopt},
        {"AnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor[de]=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=slow\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=0,5\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor\n", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe[KDE]\nAnimationDurationFactor=\xff", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kdeAnimationFactor(c.text), c.factor);
    }
}

// GNOME's switch from a schema of the test's own and kdeglobals from folders of its own.
class DesktopMotionTest : public ::testing::Test {
protected:
    // Deletes every folder kde() made, together with its kdeglobals.
    ~DesktopMotionTest() override {
        for (const auto& folder : configs) std::filesystem::remove_all(folder);
    }

    std::string gnome(const char* animations) {
        return schemas.folderWith("org.gnome.desktop.interface", schemaKey("enable-animations", "b", animations));
    }
    // A config folder with kdeglobals holding this text, or none when not given.
    std::string kde(std::optional<std::string> text) {
        // Each call makes a fresh folder, so one case can give the user's folder and the system's
        // folder different texts.
        const auto folder = configs.emplace_back(makeTemporaryFolder("velmorand-config"));
        // Without text the folder stays empty, which stands for a place with no kdeglobals.
        if (text) std::ofstream(folder + "/kdeglobals") << *text;
        return folder;
    }
    // For example, factor("0.5") gives "[KDE]\nAnimationDurationFactor=0.5", with no newline at
    // the end.
    static std::string factor(const char* value) { return std::string("[KDE]\nAnimationDurationFactor=") + value; }

    PrivateSchemas schemas;
    std::vector<std::string> configs;
};

TEST_F(DesktopMotionTest, GnomeOffOrKdeAtZeroReducesMotion) {
    const std::string noGnome = schemas.emptyFolder();
    struct Case {
        const char* name;
        std::string schemaFolder;
        std::vector<std::string> configFolders;
        bool reduces;
    };
    // GNOME's switch turned off reduces motion whatever KDE says. Otherwise a KDE factor of zero
    // does, and "0.0" counts as zero while 2 only slows motion down. The first folder whose
    // kdeglobals has the key decides: a user's 1 hides the system's 0, but a [KDE] group without
    // the key passes the question on to the next folder.
    const Case cases[] = {
        {"nothing set anywhere", noGnome, {kde(std::nullopt)}, false},
        {"GNOME's animations off", gnome("false"), {kde(std::nullopt)}, true},
        {"GNOME's animations on", gnome("true"), {kde(std::nullopt)}, false},
        {"GNOME off wins over KDE", gnome("false"), {kde(factor("1"))}, true},
        {"KDE at zero, GNOME on", gnome("true"), {kde(factor("0"))}, true},
        {"KDE at zero, no GNOME", noGnome, {kde(factor("0.0"))}, true},
        {"KDE slowed", noGnome, {kde(factor("2"))}, false},
        {"the user's file first", noGnome, {kde(factor("1")), kde(factor("0"))}, false},
        {"the system's when the user's has none", noGnome, {kde("[KDE]\n"), kde(factor("0"))}, true},
        {"a GNOME switch of another type",
         schemas.folderWith("org.gnome.desktop.interface", schemaKey("enable-animations", "s", "'no'")),
         {kde(std::nullopt)},
         false},
        {"a relocatable GNOME schema",
         schemas.folderWith("org.gnome.desktop.interface", schemaKey("enable-animations", "b", "false"), true),
         {kde(std::nullopt)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktopReducesMotion({.schemaFolder = c.schemaFolder, .configFolders = c.configFolders}), c.reduces);
    }
}

TEST(DesktopMotionPlaces, TheUsersConfigFolderFirstThenTheSystemsAbsoluteOnes) {
    // Both variables are saved first so the loop at the end can restore them, or unset a variable
    // that was absent before.
    const char* oldHome = std::getenv("XDG_CONFIG_HOME");
    const char* oldDirs = std::getenv("XDG_CONFIG_DIRS");
    const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    const std::optional<std::string> savedDirs = oldDirs ? std::optional<std::string>(oldDirs) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/home/u/.config", 1);
    ::setenv("XDG_CONFIG_DIRS", "/etc/xdg/a:relative::/etc/xdg", 1);
    // Entries that are relative, such as "relative", and empty ones between two colons are
    // dropped, and the order is kept.
    EXPECT_EQ(standardMotionPlaces().configFolders,
              (std::vector<std::string>{"/home/u/.config", "/etc/xdg/a", "/etc/xdg"}));
    ::setenv("XDG_CONFIG_DIRS", "", 1);
    // When XDG_CONFIG_DIRS is empty, /etc/xdg is used in its place.
    EXPECT_EQ(standardMotionPlaces().configFolders, (std::vector<std::string>{"/home/u/.config", "/etc/xdg"}));
    for (const auto& [name, saved] :
         {std::pair{"XDG_CONFIG_HOME", savedHome}, std::pair{"XDG_CONFIG_DIRS", savedDirs}}) {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

}  // namespace
