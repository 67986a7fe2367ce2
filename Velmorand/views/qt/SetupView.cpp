/*
 * Wires a SetupPageWidget to the setup model, phone scanner, desktop settings and URL opener held
 * in Ports. Each refresh reads the current facts, turns them into a page with setupPage and shows
 * it. Refreshes come when a watched value changes, from a once-a-second ticker that runs only
 * while the view is shown, and on show itself. The page's signals come back as calls on the ports:
 * act maps the main button's action, startOver forgets the phone, and quit falls back to Qt's
 * application when no quit function was given.
 */
#include "Velmorand/views/qt/SetupView.hpp"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/shell/BuildSettings.hpp"
#include "Velmorand/views/qt/SetupPageWidget.hpp"

namespace Velmorand {

// ports_ is declared before viewRefresh_, so it has already been moved in when viewRefresh_ takes
// its loop.
SetupView::SetupView(Ports ports, QWidget* parent)
    : QWidget(parent),
      ports_(std::move(ports)),
      page_(new SetupPageWidget(this)),
      viewRefresh_(ports_.loop, [this] { refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    auto& setup = ports_.setup;
    auto& scanner = ports_.scanner;
    // Every value the page is built from is watched, so a change to any of them leads to a refresh
    // through viewRefresh_.
    viewRefresh_.watch(setup.finished());
    viewRefresh_.watch(setup.startAtLogin());
    viewRefresh_.watch(setup.lookingSince());
    viewRefresh_.watch(setup.pairingSince());
    viewRefresh_.watch(scanner.link());
    viewRefresh_.watch(scanner.isPaired());
    viewRefresh_.watch(scanner.bluetoothStarted());
    viewRefresh_.watch(scanner.bluetoothServiceMissing());
    viewRefresh_.watch(scanner.phoneSetupProgress());
    viewRefresh_.watch(scanner.pairingCancelled());
    viewRefresh_.watch(scanner.pairingRefused());
    viewRefresh_.watch(ports_.desktopSettings.answers());

    // Asked before the first refresh, because facts reads hasTray_.
    hasTray_ = askHasTray();
    connect(page_, &SetupPageWidget::actionRequested, this, [this](SetupAction action) { act(action); });
    connect(page_, &SetupPageWidget::phoneAppLinkRequested, this, [this] { ports_.urls.open(ports_.phoneAppPage); });
    connect(page_, &SetupPageWidget::startAtLoginToggled, this, [this](bool on) { ports_.setup.setStartAtLogin(on); });
    connect(page_, &SetupPageWidget::startOverRequested, this, [this] { startOver(); });
    connect(page_, &SetupPageWidget::quitRequested, this, [this] {
        if (ports_.quit) {
            ports_.quit();
        } else {
            QCoreApplication::quit();
        }
    });
    refresh();
}

// Builds the Ports from the app model and leaves hasTray empty, so the tray check falls to Qt.
SetupView::SetupView(AppModel& app, MainLoop& loop, std::function<void()> close, std::function<void()> quit,
                     QWidget* parent)
    : SetupView(
          Ports{
              .setup = app.setup(),
              .scanner = app.scanner(),
              .desktopSettings = app.ports().desktopSettings,
              .urls = app.ports().urls,
              .loop = loop,
              .close = std::move(close),
              .quit = std::move(quit),
              .hasTray = {},
              .phoneAppPage = std::string(BuildSettings::phoneAppPage()),
          },
          parent) {}

SetupView::~SetupView() {
    // A live ticker would keep calling into a destroyed view, so it is cancelled here as well as
    // in hideEvent.
    if (ticker_) ports_.loop.cancel(*ticker_);
}

// Read fresh on each refresh; of these values only hasTray_ is kept between refreshes.
SetupPageFacts SetupView::facts() const {
    return {
        .step = ports_.setup.step(),
        .pairingRefused = ports_.scanner.pairingRefused().value(),
        .lookingFor = ports_.setup.lookingFor(),
        .pairingFor = ports_.setup.pairingFor(),
        .canOpenBluetoothSettings = ports_.desktopSettings.canOpen(DesktopPanel::bluetooth),
        .bluetoothServiceMissing = ports_.scanner.bluetoothServiceMissing().value(),
        .hasTray = hasTray_,
    };
}

bool SetupView::askHasTray() const {
    return ports_.hasTray ? ports_.hasTray() : QSystemTrayIcon::isSystemTrayAvailable();
}

void SetupView::refresh() {
    page_->showPage(setupPage(facts()));
    // The checkbox is set from the model after the page is filled; setStartAtLogin does this
    // without echoing a toggle back.
    page_->setStartAtLogin(ports_.setup.startAtLogin().value());
}

// The hints depend on time alone, so a shown page is redrawn every second; a hidden one is not.
void SetupView::showEvent(QShowEvent*) {
    // The tray can come or go while the window is hidden, so it is asked again before the refresh
    // that uses it.
    hasTray_ = askHasTray();
    if (!ticker_) {
        // The tick schedules through viewRefresh_ instead of calling refresh directly. The check
        // above keeps repeated show events from starting a second ticker.
        ticker_ = ports_.loop.every(TimerClock::uptime, refreshInterval, [this] { viewRefresh_.schedule(); });
    }
    // Refreshing at once means a shown page is current without waiting for the first tick.
    refresh();
}

void SetupView::hideEvent(QHideEvent*) {
    if (ticker_) ports_.loop.cancel(*ticker_);
    ticker_.reset();
}

void SetupView::act(SetupAction action) {
    switch (action) {
        case SetupAction::allowBluetooth: ports_.setup.allowBluetooth(); break;
        case SetupAction::openBluetoothSettings: ports_.desktopSettings.open(DesktopPanel::bluetooth); break;
        case SetupAction::tryAgain: ports_.scanner.clearPairingProblem(); break;
        case SetupAction::done:
            // finish runs before close, so the setup model records the end before the window goes;
            // without a close function the window stays open.
            ports_.setup.finish();
            if (ports_.close) ports_.close();
            break;
    }
}

// Forgets the phone; the app model then starts setup over and brings this window forward.
void SetupView::startOver() {
    ports_.scanner.forget();
    ports_.setup.restartLooking();
}

}  // namespace Velmorand
