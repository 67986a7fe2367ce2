#include "Velmorand/shell/AppModel.hpp"

#include <algorithm>
#include <utility>

#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/shell/BuildSettings.hpp"

namespace Velmorand {

using namespace VelmorandCore;

AppModel::AppModel(Ports ports)
    : ports_(std::move(ports)),
      preferences_(ports_.defaults, ports_.loginItem),
      diagnostics_(ports_.clock, ports_.files, ports_.build, ports_.kernelRelease),
      debugLog_(ports_.files),
      updates_({.loop = ports_.loop, .clock = ports_.clock, .defaults = ports_.defaults}, ports_.updater,
               ports_.build.empty() ? "0" : ports_.build),
      crashReporter_(
          {
              .loop = ports_.loop,
              .clock = ports_.clock,
              .defaults = ports_.defaults,
              .mail = ports_.mail,
              .urls = ports_.urls,
              .files = ports_.fileRevealer,
          },
          ports_.crashReports, std::string(BuildSettings::supportMailbox())),
      usage_(ports_.clock, ports_.files, ports_.systemEvents, Calendar(ports_.timeZone)),
      control_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .systemEvents = ports_.systemEvents,
          .random = ports_.random,
          .defaults = ports_.defaults,
          .files = ports_.files,
          .central = ports_.central,
          .rssi = ports_.rssi,
          .session = ports_.session,
          .cardWindow = ports_.cardWindow,
          .idle = ports_.idle,
          .keepAwake = ports_.keepAwake,
          .network = ports_.network,
          .log = ports_.log,
          .preferences = preferences_,
          .debugLog = debugLog_,
          .diagnostics = diagnostics_,
          .usage = usage_,
          .timeText = mediumTimeFormatter(ports_.locale, ports_.timeZone),
          .shortTimeText = shortTimeFormatter(ports_.locale, ports_.timeZone),
      }),
      reportHalf_({
          .clock = ports_.clock,
          .files = ports_.files,
          .network = ports_.network,
          .scanner = control_.scanner(),
          .lock = control_.lock(),
          .learning = control_.learning(),
          .preferences = preferences_,
          .usage = usage_,
          .app = {.version = ports_.version,
                  .build = ports_.build,
                  .kernelRelease = ports_.kernelRelease,
                  .model = ports_.hardwareModel},
          .user = ports_.user,
      }),
      // After lock control, whose one-second handler runs before the report's.
      problemReport_({
          .clock = ports_.clock,
          .random = ports_.random,
          .files = ports_.reportFiles,
          .diagnostics = diagnostics_,
          .scanner = control_.scanner(),
          .macHalf = [this] { return reportHalf_.section(); },
          .redactor = [this] { return reportHalf_.redactor(); },
          .timeZoneID = [this] { return ports_.timeZone; },
      }),
      reportDelivery_(
          {
              .mail = ports_.mail,
              .clipboard = ports_.clipboard,
              .urls = ports_.urls,
              .files = ports_.fileRevealer,
              .diagnostics = diagnostics_,
              .appIsActive = [this] { return ports_.windows.appIsActive && ports_.windows.appIsActive(); },
          },
          std::string(BuildSettings::supportMailbox())),
      menuBarIcon_({.clock = ports_.clock, .loop = ports_.loop, .reduceMotion = ports_.reduceMotion},
                   {
                       .link = control_.scanner().link(),
                       .pause = control_.lock().pause(),
                       .heldByNetwork = control_.lock().isHeldByNetwork(),
                       .lastLockFailed = control_.lock().lastLockFailed(),
                       .velmorandLockedAt = control_.lock().velmorandLockedAt(),
                       .notWatching = watchedPresence(control_.learning().notWatching()),
                   }),
      setup_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .defaults = ports_.defaults,
          .scanner = control_.scanner(),
          .preferences = preferences_,
      }),
      urlCommands_({
          .preferences = preferences_,
          .lock = control_.lock(),
          .note = [this](std::string_view text) { debugLog_.note(text); },
      }) {
    problemReport_.onFiled = [this](const FiledReport& report) { reportDelivery_.deliver(report); };
    // Forgetting the phone starts setup over.
    scanner().onForget = lifetime_.guard([this] {
        setup_.startOver();
        showSetupWindow();
    });
    if (!setup_.finished().value()) ports_.loop.post(lifetime_.guard([this] { showSetupWindow(); }));
    ports_.loop.after(TimerClock::continuous, crashCheckDelay,
                      lifetime_.guard([this] { checkCrashReportsAtLaunch(); }));
}

void AppModel::showSettingsWindow() {
    if (ports_.windows.showSettings) ports_.windows.showSettings();
}

void AppModel::showSetupWindow() {
    if (!setup_.finished().value() && ports_.windows.showSetupWindow) ports_.windows.showSetupWindow();
}

void AppModel::reopen() {
    if (setup_.finished().value()) {
        showSettingsWindow();
    } else {
        showSetupWindow();
    }
}

void AppModel::checkCrashReportsAtLaunch() {
    // A report is offered only once setup is through, and not retried later in the run.
    if (!setup_.finished().value()) return;
    if (hasArgument(noBluetoothArgument) && !hasArgument(crashDirArgument)) return;
    crashReporter_.check(lifetime_.guard([this] {
        if (!crashReporter_.pending().value()) return;
        crashReporter_.markSeen();
        if (ports_.windows.showCrashPrompt) ports_.windows.showCrashPrompt();
    }));
}

bool AppModel::hasArgument(std::string_view argument) const {
    return std::ranges::find(ports_.arguments, argument) != ports_.arguments.end();
}

}  // namespace Velmorand
