#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <span>

#include "Platform/linux/DBusSingleInstance.hpp"
#include "Platform/linux/LogindSystemEvents.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/X11StartupTime.hpp"
#include "Velmorand/shell/SimulatedApp.hpp"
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

// The simulated computer, its clocks moved on with the wall clock from Qt's loop; its
// transcript goes to the terminal as it grows.
int runSimulated(QApplication& qt) {
    LateWindows windows;
    SimulatedApp sim(SimulatedLaunch{.windows = windows.hooks()});
    windows.make(
        sim.app(), sim.world().loop(), [] { QCoreApplication::quit(); }, [] {});
    auto tray = makeTray(sim.app(), [] { QCoreApplication::quit(); });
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

// Another copy runs: it gets our URLs, or is activated, and we end before building anything.
int forwardToRunningCopy(QApplication& qt, DBusSingleInstance& instance, const std::vector<std::string>& urls) {
    instance.forward(urls, DBusSingleInstance::Activation::fromEnvironment(), [](bool answered) {
        if (!answered) std::cerr << "velmorand: the running copy did not answer\n";
        QCoreApplication::exit(0);
    });
    return qt.exec();
}

int runOnThisComputer(QApplication& qt, QtMainLoop& loop, const LaunchOptions& options) {
    std::unique_ptr<DBusSingleInstance> instance;
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        instance = std::make_unique<DBusSingleInstance>(session);
        switch (instance->claim()) {
            case DBusSingleInstance::Claim::first: break;
            case DBusSingleInstance::Claim::another: return forwardToRunningCopy(qt, *instance, options.urls);
            case DBusSingleInstance::Claim::failed:
                std::cerr << "velmorand: no single-instance check: " << instance->failure() << "\n";
                instance.reset();
                break;
        }
    } else {
        std::cerr << "velmorand: no session bus, so no single-instance check\n";
    }

    LateWindows late;
    LinuxApp app(loop, options, late.hooks());
    AppModel& model = app.model();
    late.make(
        model, loop, [&app] { app.systemEvents().quit(); }, [&app] { app.systemEvents().becameActive(); });
    AppWindows& windows = *late.windows;
    auto tray = makeTray(model, [&app] { app.systemEvents().quit(); });
    if (instance) {
        // The request's activation is spent by the window it shows, if any.
        const auto carrying = [&windows](const DBusSingleInstance::Activation& activation) {
            windows.setActivation({.activationToken = activation.activationToken, .startupId = activation.startupId});
        };
        instance->onOpen = [&model, &windows, carrying](const std::vector<std::string>& urls,
                                                        const DBusSingleInstance::Activation& activation) {
            carrying(activation);
            model.open(urls);
            windows.setActivation({});
        };
        instance->onActivate = [&, carrying](const DBusSingleInstance::Activation& activation) {
            carrying(activation);
            model.reopen();
            windows.setActivation({});
            app.systemEvents().becameActive();
        };
    }
    if (!options.urls.empty()) loop.post([&model, &options] { model.open(options.urls); });
    const int status = qt.exec();
    late.close();
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    const LaunchOptions options = LaunchOptions::parse(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    // Before any thread exists, so every thread inherits the mask and the signals reach the
    // signalfd that turns them into a clean quit. The simulated app has no quit work, so
    // Ctrl-C ends it as usual.
    if (!options.simulated) LogindSystemEvents::blockTerminationSignals();
    if (!hasDisplay()) return runHeadlessDemo();

    QApplication qt(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmorand.mac"));
    QApplication::setQuitOnLastWindowClosed(false);
    QtMainLoop loop;
    if (options.simulated) return runSimulated(qt);
    return runOnThisComputer(qt, loop, options);
}
