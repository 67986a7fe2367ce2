/*
 * Opens the desktop's Bluetooth or screen-lock settings by starting its settings program detached.
 * command() picks the program and its arguments by desktop family. GNOME's lock panel needs the
 * output of `gnome-control-center --list`, which startListing() runs once in a QProcess.
 * finishListing() stores the panel found, lets the process go and calls answersChanged(). Until
 * then, canOpen() reports false for that panel.
 */
#include "Platform/linux/LinuxDesktopSettings.hpp"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

// The control center prints its list within a moment; one that hangs gives no panel.
constexpr int listTimeoutMilliseconds = 3000;
// Output beyond this is cut off before parsing.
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

// Lines are trimmed and matched whole against the preferred ids. For example, "  privacy\n
// screen\n" gives "screen", which comes before "privacy" in preference.
std::optional<std::string> gnomeScreenLockPanel(std::string_view panelList) {
    // The panel of its own first; "privacy" holds the screen lock as a page only where none exists.
    constexpr std::array<std::string_view, 3> preferred = {"lock", "screen", "privacy"};
    std::vector<std::string_view> listed;
    while (!panelList.empty()) {
        const auto end = panelList.find('\n');
        listed.push_back(VelmorandCore::trimBlanks(panelList.substr(0, end)));
        // A last line without a newline still counts.
        panelList = end == std::string_view::npos ? std::string_view() : panelList.substr(end + 1);
    }
    for (const auto id : preferred) {
        if (std::ranges::find(listed, id) != listed.end()) return std::string(id);
    }
    return std::nullopt;
}

bool LinuxDesktopSettings::open(DesktopPanel panel) {
    const auto found = command(panel);
    // False when no command exists or the program could not be started.
    return found && QProcess::startDetached(QString::fromStdString(found->program), qtList(found->arguments));
}

std::optional<LinuxDesktopSettings::Command> LinuxDesktopSettings::command(DesktopPanel panel) {
    switch (family_) {
        case DesktopFamily::gnome: {
            auto program = findProgram("gnome-control-center");
            if (program.empty()) return std::nullopt;
            if (panel == DesktopPanel::bluetooth) return Command{std::move(program), {"bluetooth"}};
            // The first ask starts the list and finds no panel; the answer comes later.
            auto lockPanel = gnomeLockPanel(program);
            if (!lockPanel) return std::nullopt;
            return Command{std::move(program), {std::move(*lockPanel)}};
        }
        case DesktopFamily::kde: {
            // Plasma 6 renamed the program; its modules kept their names.
            auto program = findProgram("kcmshell5");
            // kcmshell5 is tried first, so it wins when both programs are installed.
            if (program.empty()) program = findProgram("kcmshell6");
            if (program.empty()) return std::nullopt;
            return Command{std::move(program),
                           {panel == DesktopPanel::bluetooth ? "kcm_bluetooth" : "kcm_screenlocker"}};
        }
        case DesktopFamily::other: return std::nullopt;
    }
    return std::nullopt;
}

// A running lister is killed and waited for, then deleted at once.
LinuxDesktopSettings::~LinuxDesktopSettings() {
    if (!lister_) return;
    stopLister();
    delete lister_;
}

std::optional<std::string> LinuxDesktopSettings::gnomeLockPanel(const std::string& program) {
    // The outer optional marks the list as read, so a read list that named no panel is not read
    // again.
    if (gnomeLockPanel_) return *gnomeLockPanel_;
    // While a list is running no second one starts.
    if (!lister_) startListing(program);
    return std::nullopt;
}

void LinuxDesktopSettings::startListing(const std::string& program) {
    lister_ = new QProcess;
    QProcess* list = lister_;
    list->setStandardErrorFile(QProcess::nullDevice());
    // With list as the context object, these connections end when the process is deleted.
    QObject::connect(list, &QProcess::readyReadStandardOutput, list, [this, list] {
        listed_ += list->readAllStandardOutput();
        listed_.truncate(mostListBytes);
    });
    // Only a normal exit is parsed, whatever its exit code; a crash gives no panel.
    QObject::connect(list, &QProcess::finished, list, [this](int, QProcess::ExitStatus status) {
        finishListing(status == QProcess::NormalExit ? gnomeScreenLockPanel(listed_.toStdString()) : std::nullopt);
    });
    QObject::connect(list, &QProcess::errorOccurred, list, [this](QProcess::ProcessError error) {
        // Other errors leave the end to finished or to the timeout.
        if (error == QProcess::FailedToStart) finishListing(std::nullopt);
    });
    // As a child of list, the timer is deleted with it and found by stopLister().
    auto* timeout = new QTimer(list);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &QTimer::timeout, list, [this] { finishListing(std::nullopt); });
    timeout->start(listTimeoutMilliseconds);
    list->start(QString::fromStdString(program), {QStringLiteral("--list")});
}

void LinuxDesktopSettings::finishListing(std::optional<std::string> panel) {
    // The first of finished, failure and timeout takes effect; later ones return here.
    if (!lister_) return;
    stopLister();
    // It may be the sender of the signal that ended the list.
    std::exchange(lister_, nullptr)->deleteLater();
    listed_.clear();
    gnomeLockPanel_ = std::move(panel);
    answersChanged();
}

// Nothing the lister sends reaches us any more; a hanging one is killed.
void LinuxDesktopSettings::stopLister() {
    // Stopping and disconnecting the timer keeps the timeout from firing for a list that is
    // already over.
    for (auto* timer : lister_->findChildren<QTimer*>()) {
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
    }
    QObject::disconnect(lister_, nullptr, nullptr, nullptr);
    if (lister_->state() != QProcess::NotRunning) {
        lister_->kill();
        // This blocks until the killed process has exited.
        lister_->waitForFinished();
    }
}

}  // namespace Velmorand
