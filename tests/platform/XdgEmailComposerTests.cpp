#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/XdgEmailComposer.hpp"
#include "platform/LinuxTestHome.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

// What the composer makes of a desktop whose mailto default is `desktopId` (none: no default),
// asked in a child, since GLib reads the XDG folders once per process.
std::string askInChild(const std::optional<std::string>& desktopId) {
    const std::string root = makeTemporaryFolder("velmorand-mail");
    write(root + "/data/applications/" + desktopId.value_or("none.desktop"),
          "[Desktop Entry]\nType=Application\nName=Mail\nExec=/bin/true %u\nMimeType=x-scheme-handler/mailto;\n");
    if (desktopId)
        write(root + "/config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=" + *desktopId + "\n");
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "/config"}, std::pair{"XDG_DATA_HOME", "/data"},
                                           std::pair{"XDG_CONFIG_DIRS", "/none"}, std::pair{"XDG_DATA_DIRS", "/none"}})
            ::setenv(name, (root + folder).c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        const XdgEmailComposer composer([](const std::string&, const std::vector<std::string>&) {});
        const auto app = composer.defaultMailApp();
        const std::string text = app.value_or("(none)") + (composer.canAttach() ? " attaches" : "");
        const bool written = ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(root);
    return text;
}

}  // namespace

TEST(XdgEmailComposer, FindsTheDefaultMailAppAndWhetherItTakesFiles) {
    EXPECT_EQ(askInChild("thunderbird.desktop"), "thunderbird.desktop attaches");
    EXPECT_EQ(askInChild("org.mozilla.Thunderbird.desktop"), "org.mozilla.Thunderbird.desktop attaches");
    EXPECT_EQ(askInChild("org.gnome.Geary.desktop"), "org.gnome.Geary.desktop");
    EXPECT_EQ(askInChild(std::nullopt), "(none)");
}

TEST(XdgEmailComposer, StartsXdgEmailWithTheDraftAsSeparateArguments) {
    std::string program;
    std::vector<std::string> arguments;
    XdgEmailComposer composer([&](const std::string& p, const std::vector<std::string>& a) {
        program = p;
        arguments = a;
    });
    composer.compose({.address = "support@velmorand.example",
                      .subject = "Velmorand crash report (2.1, build 214)",
                      .body = "line one\n\"quoted\" $(not run) & more",
                      .attachment = "/home/me/.local/state/Velmorand/crashes/Velmorand-a.ips"});
    EXPECT_EQ(program, "xdg-email");
    EXPECT_EQ(arguments, (std::vector<std::string>{"--utf8", "--subject", "Velmorand crash report (2.1, build 214)",
                                                   "--body", "line one\n\"quoted\" $(not run) & more", "--attach",
                                                   "/home/me/.local/state/Velmorand/crashes/Velmorand-a.ips",
                                                   "support@velmorand.example"}));

    composer.compose({.address = "a@b.example", .subject = "S", .body = "B"});
    EXPECT_EQ(arguments, (std::vector<std::string>{"--utf8", "--subject", "S", "--body", "B", "a@b.example"}));
}
