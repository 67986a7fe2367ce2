#include "Platform/linux/LinuxDesktopSettings.hpp"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

// The control center prints its list at once; one that hangs gives no panel.
constexpr int listTimeoutMilliseconds = 3000;
constexpr qint64 mostListBytes = 64 * 1024;

std::string findProgram(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

QStringList qtList(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) list << QString::fromStdString(item);
    return list;
}

}  // namespace

std::optional<std::string> gnomeScreenLockPanel(std::string_view panelList) {
    // The panel of its own first; "privacy" holds the screen lock as a page only where none exists.
    constexpr std::array<std::string_view, 3> preferred = {"lock", "screen", "privacy"};
    std::vector<std::string_view> listed;
    while (!panelList.empty()) {
        const auto end = panelList.find('\n');
        listed.push_back(VelmorandCore::trimBlanks(panelList.substr(0, end)));
        panelList = end == std::string_view::npos ? std::string_view() : panelList.substr(end + 1);
    }
    for (const auto id : preferred) {
        if (std::ranges::find(listed, id) != listed.end()) return std::string(id);
    }
    return std::nullopt;
}

bool LinuxDesktopSettings::open(DesktopPanel panel) {
    const auto found = command(panel);
    return found && QProcess::startDetached(QString::fromStdString(found->program), qtList(found->arguments));
}

std::optional<LinuxDesktopSettings::Command> LinuxDesktopSettings::command(DesktopPanel panel) const {
    switch (family_) {
        case DesktopFamily::gnome: {
            auto program = findProgram("gnome-control-center");
            if (program.empty()) return std::nullopt;
            if (panel == DesktopPanel::bluetooth) return Command{std::move(program), {"bluetooth"}};
            auto lockPanel = gnomeLockPanel(program);
            if (!lockPanel) return std::nullopt;
            return Command{std::move(program), {std::move(*lockPanel)}};
        }
        case DesktopFamily::kde: {
            // Plasma 6 renamed the program; its modules kept their names.
            auto program = findProgram("kcmshell5");
            if (program.empty()) program = findProgram("kcmshell6");
            if (program.empty()) return std::nullopt;
            return Command{std::move(program),
                           {panel == DesktopPanel::bluetooth ? "kcm_bluetooth" : "kcm_screenlocker"}};
        }
        case DesktopFamily::other: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> LinuxDesktopSettings::gnomeLockPanel(const std::string& program) const {
    if (gnomeLockPanel_) return *gnomeLockPanel_;
    QProcess list;
    list.setStandardErrorFile(QProcess::nullDevice());
    list.start(QString::fromStdString(program), {QStringLiteral("--list")});
    std::optional<std::string> panel;
    if (list.waitForFinished(listTimeoutMilliseconds) && list.exitStatus() == QProcess::NormalExit) {
        panel = gnomeScreenLockPanel(list.readAllStandardOutput().left(mostListBytes).toStdString());
    } else {
        list.kill();
        list.waitForFinished();
    }
    gnomeLockPanel_ = panel;
    return panel;
}

}  // namespace Velmorand
