#include "Velmorand/shell/SimulatedApp.hpp"

#include <utility>

#include "VelmorandCore/support/KeyValueStore.hpp"

namespace Velmorand {

using namespace VelmorandCore;

namespace {

const Uuid phoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");

}  // namespace

SimulatedApp::SimulatedApp(SimulatedLaunch launch) {
    network_.setComputerName("Desk");
    session_.setLockDelay(Seconds(0.6));
    if (launch.paired) {
        auto store = world_.openKeyValueStore();
        setText(*store, "pairedPeripheralID", phoneID.text());
        world_.runDue();
    }
    SimPhone::Script near;
    near.rssi = nearRssi;
    near.name = std::move(launch.phoneName);
    phone_ = central_.addPhone(phoneID, near);
    if (launch.beforeLaunch) launch.beforeLaunch(world_);
    defaults_ = world_.openKeyValueStore();
    shownCard_ = std::make_unique<ShownCard>(card_, launch.screenCard);
    app_ = std::make_unique<AppModel>(AppModel::Ports{
        .clock = world_.clock(),
        .loop = world_.loop(),
        .systemEvents = world_.systemEvents(),
        .random = world_.random(),
        .defaults = *defaults_,
        .loginItem = world_.loginItem(),
        .files = world_.files(),
        .central = central_,
        .rssi = central_,
        .session = session_,
        .cardWindow = *shownCard_,
        .idle = idle_,
        .keepAwake = keepAwake_,
        .network = network_,
        .log = world_.log(),
        .mail = mail_,
        .urls = urls_,
        .fileRevealer = revealer_,
        .desktopSettings = desktopSettings_,
        .reportFiles = reportFiles_,
        .clipboard = clipboard_,
        .crashReports = std::move(launch.crashReports),
        .updater = launch.updater,
        .reduceMotion = [] { return false; },
        .build = "sim",
        .kernelRelease = "6.1.0-18-amd64",
        .version = "0.1.0",
        .hardwareModel = "Simulated Desk",
        .user = {.fullName = "Ada Lovelace", .account = "ada", .homeFolder = "ada"},
        .locale = "en_US",
        .timeZone = "UTC",
        .arguments = std::move(launch.arguments),
        .windows = std::move(launch.windows),
    });
    script();
}

void SimulatedApp::ShownCard::show(const VelmorandCore::MacWarningCard& card) {
    sim_.show(card);
    if (screen_) screen_->show(card);
}

void SimulatedApp::ShownCard::hide() {
    sim_.hide();
    if (screen_) screen_->hide();
}

void SimulatedApp::ShownCard::announce(std::string_view text) {
    sim_.announce(text);
    if (screen_) screen_->announce(text);
}

void SimulatedApp::ShownCard::setImHere(std::function<void()> pressed) {
    if (screen_) screen_->setImHere(pressed);
    sim_.setImHere(std::move(pressed));
}

void SimulatedApp::script() {
    auto& loop = world_.loop();
    // The user types while at the desk, so the idle rule sees someone there.
    loop.every(TimerClock::uptime, Seconds(1), [this] {
        if (atDesk_) idle_.inputNow();
    });
    loop.after(TimerClock::uptime, awayAt, [this] {
        world_.record("demo: the user walks away with the phone");
        atDesk_ = false;
        phone_->setRssi(awayRssi);
    });
    loop.after(TimerClock::uptime, backAt, [this] {
        world_.record("demo: the user is back and unlocks");
        atDesk_ = true;
        phone_->setRssi(nearRssi);
        idle_.inputNow();
        if (session_.isLocked()) session_.userUnlocks();
    });
}

std::string headlessDemoTranscript() {
    SimulatedApp demo;
    demo.runFor(SimulatedApp::demoLength);
    return demo.world().transcriptText();
}

}  // namespace Velmorand
