/*
 * Tests how LinuxDesktopSettings picks and starts the desktop's own settings program at its
 * Bluetooth and screen-lock panels. FakePrograms replaces PATH with shell scripts that record each
 * call in a shared file, so the tests can see which program and which panel argument were used. On
 * GNOME the control center's --list output decides which lock panel exists; that list is read in
 * the background, and settings.answers() counts the lists that have been read. openBoth asks
 * canOpen and open for both panels and checks that the two agree, and the last test holds the list
 * back to show the Qt loop keeps turning meanwhile.
 */
#include "Platform/linux/LinuxDesktopSettings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LinuxTestHome.hpp"
#include "platform/QtWait.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

// A PATH of nothing but fake settings programs, each of which writes its name and arguments as
// one line to a file beside it (all but the control center's --list, which counts itself in a
// file of its own and prints `panels`, once the test lets it when `listWaits`).
class FakePrograms {
public:
    explicit FakePrograms(std::vector<std::string> names, std::string panels = "\tbluetooth\n\tprivacy\n\tlock\n",
                          bool listWaits = false)
        : folder_(makeTemporaryFolder("velmorand-settings")) {
        // With listWaits set, --list polls every 20 ms until the go file made by letListGo exists,
        // and only then prints.
        const std::string wait = listWaits ? "while [ ! -e \"${0%/*}/go\" ]; do sleep 0.02; done; " : "";
        for (const auto& name : names) {
            const std::string path = folder_ + "/" + name;
            write(path, "#!/bin/sh\nif [ \"$1\" = --list ]; then echo >> \"${0%/*}/lists\"; " + wait +
                            "printf 'Available panels:\\n" + escaped(panels) + "'; exit 0; fi\necho \"" + name +
                            " $*\" >> \"${0%/*}/calls\"\n");
            ::chmod(path.c_str(), 0755);
        }
        // PATH is saved so the destructor can restore it, or unset it if there was none before.
        const char* old = std::getenv("PATH");
        if (old) savedPath_ = old;
        ::setenv("PATH", folder_.c_str(), 1);
    }
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;
    ~FakePrograms() {
        if (savedPath_) {
            ::setenv("PATH", savedPath_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
        std::filesystem::remove_all(folder_);
    }

    // The calls so far, sorted: detached programs finish in any order.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream text(contents(folder_ + "/calls"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        std::ranges::sort(lines);
        return lines;
    }
    // Returns once count lines are recorded or runQtUntil gives up; the result is returned either
    // way, so it can be shorter than count. lists() works by having each --list append one
    // newline, so the file's byte size is the number of calls.
    std::vector<std::string> awaitCalls(std::size_t count) const {
        runQtUntil([&] { return calls().size() >= count; });
        return calls();
    }
    // How many times the control center was asked for its list.
    std::size_t lists() const { return contents(folder_ + "/lists").size(); }
    // A waiting list goes on.
    void letListGo() const { write(folder_ + "/go", ""); }

private:
    // Turns newline and tab into printf's two-character escapes, so the panel list fits inside one
    // single-quoted printf format. For example, a tab followed by "lock" and a newline becomes
    // \tlock\n.
    static std::string escaped(const std::string& panels) {
        std::string text;
        for (const char c : panels) text += c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
        return text;
    }

    std::string folder_;
    std::optional<std::string> savedPath_;
};

// The results for the two panels, compared as a whole.
struct Opened {
    bool bluetooth;
    bool screenLock;
    bool operator==(const Opened&) const = default;
};

// Where GNOME's list is read, the first question starts it and the answers come once it is read.
Opened openBoth(LinuxDesktopSettings& settings, bool readsList) {
    // On GNOME the first canOpen for the screen lock starts the list read and answers false.
    // answers() reaching 1 means the list has arrived.
    if (readsList) {
        EXPECT_FALSE(settings.canOpen(DesktopPanel::screenLock)) << "not known before the list is read";
        EXPECT_TRUE(runQtUntil([&] { return settings.answers().value() == 1; }));
    }
    // canOpen is asked for both panels before either open call, so a wrong prediction shows up as
    // a mismatch.
    const Opened can{settings.canOpen(DesktopPanel::bluetooth), settings.canOpen(DesktopPanel::screenLock)};
    const Opened opened{settings.open(DesktopPanel::bluetooth), settings.open(DesktopPanel::screenLock)};
    EXPECT_EQ(can, opened);
    return opened;
}

}  // namespace

// The argument is a colon-separated list of desktop names: any GNOME entry gives gnome and KDE
// gives kde. Anything else, including an empty list or only colons, gives other.
TEST(LinuxDesktopSettings, KnowsTheDesktopFromItsList) {
    struct Case {
        const char* current;
        DesktopFamily family;
    };
    for (const auto& c : {Case{"GNOME", DesktopFamily::gnome}, Case{"ubuntu:GNOME", DesktopFamily::gnome},
                          Case{"GNOME-Flashback:GNOME", DesktopFamily::gnome}, Case{"KDE", DesktopFamily::kde},
                          Case{"XFCE", DesktopFamily::other}, Case{"Unity", DesktopFamily::other},
                          Case{"", DesktopFamily::other}, Case{"::", DesktopFamily::other}}) {
        EXPECT_EQ(desktopFamily(c.current), c.family) << c.current;
    }
}

// Only whole panel names count, so "locks" and "privacy-screen" match nothing. lock wins over
// privacy, and screen or privacy is used when lock is absent.
TEST(LinuxDesktopSettings, PicksGnomesScreenLockPanelFromItsList) {
    struct Case {
        const char* list;
        std::optional<std::string> panel;
    };
    const Case cases[] = {
        {"Available panels:\n\tbluetooth\n\tlock\n\tprivacy\n", "lock"},
        {"Available panels:\n\tpower\n\tscreen\n", "screen"},
        {"Available panels:\n\tbluetooth\n\tprivacy\n\twifi\n", "privacy"},
        {"Available panels:\n\tbluetooth\n\tlocks\n\tprivacy-screen\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(gnomeScreenLockPanel(c.list), c.panel) << c.list;
}

TEST(LinuxDesktopSettings, StartsTheDesktopsOwnSettingsAppAtThePanel) {
    struct Case {
        const char* desktop;
        std::vector<std::string> programs;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"ubuntu:GNOME",
         {"gnome-control-center", "kcmshell5"},
         {"gnome-control-center bluetooth", "gnome-control-center lock"}},
        {"KDE", {"gnome-control-center", "kcmshell5"}, {"kcmshell5 kcm_bluetooth", "kcmshell5 kcm_screenlocker"}},
        {"KDE", {"kcmshell6"}, {"kcmshell6 kcm_bluetooth", "kcmshell6 kcm_screenlocker"}},
    };
    // GNOME opens panels through gnome-control-center and KDE through kcmshell; kcmshell6 is used
    // when it is the only one present.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop + std::string(" ") + c.programs.front());
        FakePrograms programs(c.programs);
        LinuxDesktopSettings settings(c.desktop);
        const bool gnome = desktopFamily(c.desktop) == DesktopFamily::gnome;
        EXPECT_EQ(openBoth(settings, gnome), (Opened{true, true}));
        EXPECT_EQ(programs.awaitCalls(2), c.calls);
        // The list is read once even though canOpen and open were each called for both panels.
        EXPECT_EQ(programs.lists(), gnome ? 1u : 0u) << "the list is read once";
    }
}

TEST(LinuxDesktopSettings, OffersNothingWithoutTheDesktopsProgram) {
    struct Case {
        const char* desktop;
        std::vector<std::string> programs;
        std::string panels;
        Opened opened;
    };
    // Nothing is offered without the desktop's own program, or on a desktop outside the families.
    // A GNOME list with no lock panel offers Bluetooth only.
    const Case cases[] = {
        {"GNOME", {"kcmshell5"}, "\tlock\n", {false, false}},
        {"KDE", {"gnome-control-center"}, "\tlock\n", {false, false}},
        {"XFCE", {"gnome-control-center", "kcmshell5"}, "\tlock\n", {false, false}},
        {"GNOME", {"gnome-control-center"}, "\tbluetooth\n\twifi\n", {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop + std::string(" ") + c.programs.front());
        FakePrograms programs(c.programs, c.panels);
        LinuxDesktopSettings settings(c.desktop);
        // The list can only be read when the control center exists on GNOME, so openBoth waits for
        // it only in the case where Bluetooth opens.
        EXPECT_EQ(openBoth(settings, c.opened.bluetooth && desktopFamily(c.desktop) == DesktopFamily::gnome), c.opened);
        // When nothing should open, awaitCalls(0) returns at once and the calls must be empty.
        const std::size_t expected = c.opened.bluetooth ? 1 : 0;
        EXPECT_EQ(programs.awaitCalls(expected).size(), expected);
    }
}

// The control center takes its time to print its list; the app's loop goes on meanwhile, and the
// panel is offered once the list names it.
TEST(LinuxDesktopSettings, ReadsGnomesListWithoutHoldingUpTheLoop) {
    FakePrograms programs({"gnome-control-center"}, "\tbluetooth\n\tlock\n", true);
    LinuxDesktopSettings settings("GNOME");
    EXPECT_FALSE(settings.canOpen(DesktopPanel::screenLock));
    // While the list is pending, open refuses at once instead of blocking or starting anything.
    EXPECT_FALSE(settings.open(DesktopPanel::screenLock));
    ASSERT_TRUE(runQtUntil([&] { return programs.lists() == 1; }));

    bool turned = false;
    // A zero-delay timer that fires shows the event loop ran while the script is still blocked.
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(runQtUntil([&] { return turned; }));
    EXPECT_EQ(settings.answers().value(), 0u) << "the list is still being printed";
    EXPECT_FALSE(settings.canOpen(DesktopPanel::screenLock));

    programs.letListGo();
    ASSERT_TRUE(runQtUntil([&] { return settings.answers().value() == 1; }));
    EXPECT_TRUE(settings.canOpen(DesktopPanel::screenLock));
    EXPECT_TRUE(settings.open(DesktopPanel::screenLock));
    EXPECT_EQ(programs.awaitCalls(1), std::vector<std::string>{"gnome-control-center lock"});
    // Opening after the answer reuses the cached list and does not ask for it again.
    EXPECT_EQ(programs.lists(), 1u);
}
