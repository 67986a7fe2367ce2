#include "app/LinuxApp.hpp"

#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>
#include <utility>

#include "Platform/linux/CrashHandler.hpp"
#include "Platform/linux/DesktopContrast.hpp"
#include "Platform/linux/DesktopMotion.hpp"
#include "Platform/linux/X11SessionDisplay.hpp"
#include "Platform/linux/XdgCrashReportFolder.hpp"
#include "Velmorand/shell/BuildNumber.hpp"
#include "Velmorand/shell/MachineFacts.hpp"
#include "Velmorand/shell/UpdateFeedUrl.hpp"
#include "Velmorand/views/qt/NotificationCardWindow.hpp"
#include "Velmorand/views/qt/X11CardWindow.hpp"

namespace Velmorand {

LinuxApp::LinuxApp(MainLoop& loop, const LaunchOptions& options, AppModel::Windows windows)
    : loop_(loop),
      systemBus_(QDBusConnection::systemBus()),
      sessionBus_(QDBusConnection::sessionBus()),
      defaults_(loop_, log_),
      files_(log_, AppModel::replacedFiles),
      systemEvents_(systemBus_, loop_, log_, [] { QCoreApplication::exit(0); }),
      central_(systemBus_, loop_, log_),
      rssi_(loop_, log_),
      session_(systemBus_, sessionBus_, loop_, log_, LogindSessionLock::Environment::ofProcess()),
      card_(desktopCardWindow(sessionBus_)),
      idle_(loop_, clock_, log_, sessionBus_, systemBus_, x11SessionDisplay(SessionVariables::fromEnvironment())),
      keepAwake_(systemBus_, sessionBus_, log_),
      network_(loop_, log_, systemBus_),
      fileRevealer_(sessionBus_, urls_, log_) {
    const std::string build(buildNumber());
    const std::string crashFolder = standardCrashFolder();
    if (const auto failure = installCrashHandler(crashFolder, {.appVersion = VELMORAND_VERSION, .build = build}))
        log_.info("velmorand", "app", "no crash reports: " + failure->text);
    if (!updateFeedUrl().empty())
        updater_ = std::make_unique<FeedUpdater>(
            loop_, urls_, FeedUpdater::Options{.feedUrl = std::string(updateFeedUrl()), .runningBuild = build});
    model_ = std::make_unique<AppModel>(AppModel::Ports{
        .clock = clock_,
        .loop = loop_,
        .systemEvents = systemEvents_,
        .random = random_,
        .defaults = defaults_,
        .loginItem = loginItem_,
        .files = files_,
        .central = central_,
        .rssi = rssi_,
        .session = session_,
        .cardWindow = *card_,
        .idle = idle_,
        .keepAwake = keepAwake_,
        .network = network_,
        .log = log_,
        .mail = mail_,
        .urls = urls_,
        .fileRevealer = fileRevealer_,
        .desktopSettings = desktopSettings_,
        .reportFiles = reportFiles_,
        .clipboard = clipboard_,
        .crashReports = std::make_shared<XdgCrashReportFolder>(crashFolder),
        .updater = updater_.get(),
        .reduceMotion = [] { return desktopReducesMotion(standardMotionPlaces()); },
        .build = build,
        .kernelRelease = MachineFacts::kernelRelease(),
        .version = VELMORAND_VERSION,
        .hardwareModel = MachineFacts::hardwareModel(MachineFacts::readSmallFile),
        .user = MachineFacts::currentUser(),
        .locale = QLocale::system().name().toStdString(),
        .timeZone = QTimeZone::systemTimeZoneId().toStdString(),
        .arguments = options.arguments,
        .windows = std::move(windows),
    });
}

std::unique_ptr<CardWindow> desktopCardWindow(QDBusConnection sessionBus) {
    if (x11SessionDisplay(SessionVariables::fromEnvironment()))
        return std::make_unique<X11CardWindow>([] { return desktopHighContrast(); });
    return std::make_unique<NotificationCardWindow>(std::move(sessionBus));
}

}  // namespace Velmorand
