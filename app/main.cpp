#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <string_view>
#include <variant>

#include "Platform/linux/DBusSingleInstance.hpp"
#include "Platform/linux/LogindSystemEvents.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/X11StartupTime.hpp"
#include "Velmorand/shell/BuildNumber.hpp"
#include "Velmorand/shell/SimulatedApp.hpp"
#include "Velmorand/shell/UrlRequests.hpp"
#include "Velmorand/shell/qt/TrayIcon.hpp"
#include "Velmorand/views/qt/AppWindows.hpp"
#include "Velmorand/views/qt/SettingsPage.hpp"
#include "Velmorand/views/qt/SetupView.hpp"
#include "app/LaunchOptions.hpp"
#include "app/LinuxApp.hpp"

using namespace Velmorand;

namespace {

// The windows need the model, which asks for them: they come right after it, and until then
// it asks for none.
struct LateWindows {
    std::unique_ptr<AppWindows> windows;
    AppModel* model = nullptr;
    QPointer<SettingsView> settings;  // made with the settings window

    AppModel::Windows hooks() {
        return {
            .showSettings =
                [this] {
                    if (windows) windows->showSettingsWindow();
                },
            .showCrashPrompt =
                [this] {
                    if (windows && model) windows->showCrashPrompt(model->crashReporter());
                },
            .showSetupWindow =
                [this] {
                    if (windows) windows->showSetupWindow();
                },
            .appIsActive = [this] { return windows && windows->isActive(); },
        };
    }

    // The windows' views hold the model and its loop, so they go before them.
    void close() {
        windows.reset();
        model = nullptr;
    }

    void make(AppModel& app, MainLoop& loop, std::function<void()> quit, std::function<void()> becameActive) {
        model = &app;
        windows = std::make_unique<AppWindows>(AppWindows::Ports{
            .loop = loop,
            // Any of the app's windows coming forward is the settings page's cue for its quiet
            // update check.
            .panel = {.quit = quit,
                      .becameActive =
                          [this, becameActive = std::move(becameActive)] {
                              if (settings) settings->becameActive();
                              becameActive();
                          }},
            .settingsContent = [this, &app, &loop, quit]() -> QWidget* {
                settings = makeSettingsPage(app, loop, quit);
                return settings;
            },
            .setupFinished = [&app] { return app.setup().finished().value(); },
            .setupContent =
                [&app, &loop, quit](std::function<void()> close) {
                    return new SetupView(app, loop, std::move(close), quit);
                },
            .startupActivation = [](QWindow& window, std::string_view id) { activateWithStartupTime(window, id); },
        });
        windows->followUpdateNotices(app.updates());
    }
};

int runHeadlessDemo() {
    std::cout << "No display: running the simulated demo in virtual time.\n" << headlessDemoTranscript();
    return 0;
}

std::unique_ptr<TrayIcon> makeTray(AppModel& model, std::function<void()> quit) {
    auto tray = std::make_unique<TrayIcon>(
        TrayIcon::Sources{
            .image = model.menuBarIcon().image(),
            .label = model.menuBarIcon().label(),
            .shown = model.preferences().showMenuBarIcon(),
        },
        TrayIcon::Actions{.showSettingsWindow = [&model] { model.showSettingsWindow(); }, .quit = std::move(quit)});
    model.menuBarIcon().setLabelTarget(tray->labelTarget());
    if (!tray->hasTray()) model.showSettingsWindow();
    return tray;
}

const DBusSingleInstance::Address& addressOf(const LaunchOptions& options) {
    return options.simulated ? DBusSingleInstance::simulated : DBusSingleInstance::app;
}

// Another copy runs: it gets our URLs, or is activated, and we end before building anything.
// It answers before it carries the URLs out, so no answer in time means it is stuck.
int forwardToRunningCopy(QCoreApplication& qt, DBusSingleInstance& instance, const std::vector<std::string>& urls,
                         std::string_view whenNobody) {
    instance.forward(urls, DBusSingleInstance::Activation::fromEnvironment(),
                     [whenNobody](DBusSingleInstance::Outcome outcome) {
                         switch (outcome) {
                             case DBusSingleInstance::Outcome::answered: return QCoreApplication::exit(0);
                             case DBusSingleInstance::Outcome::nobody: std::cerr << whenNobody << '\n'; break;
                             case DBusSingleInstance::Outcome::failed:
                                 std::cerr << "velmorand: the running copy did not answer\n";
                                 break;
                         }
                         QCoreApplication::exit(urlsNotDelivered);
                     });
    return qt.exec();
}

// No display to start on: the URLs go to the running copy, or the caller learns that none took them.
int handOverWithoutDisplay(int argc, char* argv[], const LaunchOptions& options) {
    QCoreApplication qt(argc, argv);
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        std::cerr << "velmorand: no session bus to reach a running copy, and no display to start one\n";
        return urlsNotDelivered;
    }
    DBusSingleInstance instance(session, addressOf(options));
    return forwardToRunningCopy(qt, instance, options.urls,
                                options.simulated
                                    ? "velmorand: no simulated copy is running, and there is no display to start one"
                                    : "velmorand: Velmorand is not running, and there is no display to start it");
}

// Makes this the one copy of its kind: null when there is no usable session bus (the app then
// runs without the check), or the exit status when another copy runs and took the request.
std::variant<std::unique_ptr<DBusSingleInstance>, int> becomeTheOnlyCopy(QCoreApplication& qt,
                                                                         const LaunchOptions& options) {
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        std::cerr << "velmorand: no session bus, so no single-instance check\n";
        return nullptr;
    }
    auto instance = std::make_unique<DBusSingleInstance>(session, addressOf(options));
    switch (instance->claim()) {
        case DBusSingleInstance::Claim::first: return instance;
        case DBusSingleInstance::Claim::another:
            // Gone between our claim and our call: as good as stuck.
            return forwardToRunningCopy(qt, *instance, options.urls, "velmorand: the running copy did not answer");
        case DBusSingleInstance::Claim::failed:
            std::cerr << "velmorand: no single-instance check: " << instance->failure() << "\n";
            break;
    }
    return nullptr;
}

// Later copies' requests: answered at once, carried out on later turns of the loop. The
// request's activation is spent by the window it shows, if any.
void answerLaterCopies(DBusSingleInstance* instance, UrlRequests& requests, AppModel& model, AppWindows& windows,
                       std::function<void()> becameActive) {
    if (!instance) return;
    const auto carrying = [&windows](const DBusSingleInstance::Activation& activation) {
        windows.setActivation({.activationToken = activation.activationToken, .startupId = activation.startupId});
    };
    instance->onOpen = [&requests, &model, &windows, carrying](const std::vector<std::string>& urls,
                                                               const DBusSingleInstance::Activation& activation) {
        requests.add(urls, [&model, &windows, carrying, activation] {
            carrying(activation);
            model.showSettingsWindow();
            windows.setActivation({});
        });
    };
    instance->onActivate = [&model, &windows, carrying,
                            becameActive = std::move(becameActive)](const DBusSingleInstance::Activation& activation) {
        carrying(activation);
        model.reopen();
        windows.setActivation({});
        becameActive();
    };
}

// The simulated computer, its clocks moved on with the wall clock from Qt's loop; its
// transcript goes to the terminal as it grows, and its heads-up card shows on the screen.
int runSimulated(QApplication& qt, QtMainLoop& loop, const LaunchOptions& options) {
    auto claimed = becomeTheOnlyCopy(qt, options);
    if (const int* status = std::get_if<int>(&claimed)) return *status;
    const auto instance = std::move(std::get<std::unique_ptr<DBusSingleInstance>>(claimed));
    const auto card = desktopCardWindow(QDBusConnection::sessionBus());
    LateWindows windows;
    SimulatedApp sim(SimulatedLaunch{.windows = windows.hooks(), .screenCard = card.get()});
    windows.make(
        sim.app(), sim.world().loop(), [] { QCoreApplication::quit(); }, [] {});
    auto tray = makeTray(sim.app(), [] { QCoreApplication::quit(); });
    UrlRequests requests({.loop = loop, .handleURL = [&sim](std::string_view url) { sim.app().handleURL(url); }});
    answerLaterCopies(instance.get(), requests, sim.app(), *windows.windows, [] {});
    if (!options.urls.empty()) requests.add(options.urls, [&sim] { sim.app().showSettingsWindow(); });
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer pace;
    std::size_t printed = 0;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        sim.runFor(VelmorandCore::Seconds(static_cast<double>(elapsed.restart()) / 1000));
        const auto& lines = sim.world().transcript();
        for (; printed < lines.size(); ++printed) std::cout << lines[printed] << '\n';
        std::cout.flush();
    });
    pace.start(50);
    const int status = qt.exec();
    windows.close();  // the views stop their timers on the app's loop, which goes next
    return status;
}

int runOnThisComputer(QApplication& qt, QtMainLoop& loop, const LaunchOptions& options) {
    auto claimed = becomeTheOnlyCopy(qt, options);
    if (const int* status = std::get_if<int>(&claimed)) return *status;
    const auto instance = std::move(std::get<std::unique_ptr<DBusSingleInstance>>(claimed));

    LateWindows late;
    LinuxApp app(loop, options, late.hooks());
    AppModel& model = app.model();
    late.make(
        model, loop, [&app] { app.systemEvents().quit(); }, [&app] { app.systemEvents().becameActive(); });
    auto tray = makeTray(model, [&app] { app.systemEvents().quit(); });
    // After the app, so that what a request left held is written before the store goes.
    UrlRequests requests({.loop = loop,
                          .handleURL = [&model](std::string_view url) { model.handleURL(url); },
                          .settings = &app.settings()});
    answerLaterCopies(instance.get(), requests, model, *late.windows, [&app] { app.systemEvents().becameActive(); });
    if (!options.urls.empty()) requests.add(options.urls, [&model] { model.showSettingsWindow(); });
    const int status = qt.exec();
    late.close();
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    const LaunchOptions options = LaunchOptions::parse(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    if (options.refused) {
        std::cerr << "velmorand: unknown argument \"" << *options.refused
                  << "\" (velmorand --help lists the options)\n";
        return usageError;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "velmorand " << VELMORAND_VERSION;
        if (!buildNumber().empty()) std::cout << " (" << buildNumber() << ")";
        std::cout << '\n';
        return 0;
    }
    // Qt's type registry made before its D-Bus connections, so that it is destroyed after them:
    // a message the bus delivers while the process exits then still finds its types (without
    // this Qt may print "Trying to construct an instance of an invalid type" on stderr).
    qRegisterMetaType<QDBusMessage>();
    if (!hasDisplay()) return options.urls.empty() ? runHeadlessDemo() : handOverWithoutDisplay(argc, argv, options);

    // Before any thread exists, so every thread inherits the mask and the signals reach the
    // signalfd that turns them into a clean quit. The simulated app has no quit work, so
    // Ctrl-C ends it as usual.
    if (!options.simulated) LogindSystemEvents::blockTerminationSignals();
    QApplication qt(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmorand.mac"));
    QApplication::setQuitOnLastWindowClosed(false);
    QtMainLoop loop;
    if (options.simulated) return runSimulated(qt, loop, options);
    return runOnThisComputer(qt, loop, options);
}
