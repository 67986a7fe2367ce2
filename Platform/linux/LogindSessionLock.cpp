/*
 * Finds the user's logind session over the system bus, follows its LockedHint and the desktop's
 * screen savers on the session bus, and keeps one locked flag for subscribers. The constructor
 * starts both. The session lookup chain (session id, then this process, then the user's Display)
 * runs through asynchronous calls and ends in settleLookup, which records the path and releases
 * lock requests queued while it was pending. hintTold and saverTold record each source's state and
 * pass it to update, which recomputes the flag and emits a notice. Display sleep tries each screen
 * saver in turn, then X11 DPMS; password values come from GNOME's lock settings.
 */
#include "Platform/linux/LogindSessionLock.hpp"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "Platform/DesktopSettings.hpp"
#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"
#include "Platform/linux/Environment.hpp"
#include "Platform/linux/GnomeLockSettings.hpp"
#include "Platform/linux/X11DisplayPower.hpp"

namespace Velmorand {

namespace {

const QString& login1 = logind::service;
using dbus::propertiesInterface;
using logind::managerInterface;
using logind::managerPath;
using logind::sessionInterface;
using logind::userInterface;

// Each of these texts serves both as the log message and as the SystemError text handed to
// callers.
constexpr const char* noSession = "no login session";
constexpr const char* noScreenSaver = "no screen saver on this desktop";

// One entry of screenSavers: the references point at the DBusNames strings, and activeChangedSlot
// is the slot wired to that saver's ActiveChanged signal.
struct ScreenSaver {
    const QString& service;
    const QString& path;
    const char* activeChangedSlot;
    bool hasGnomeLockSettings;  // whether it locks, and when, is told by GNOME's settings
};

// Tried in this order to sleep the display; both take SetActive(true), GetActive and
// ActiveChanged(bool) on an interface named as the service.
const ScreenSaver screenSavers[] = {
    {screenSaver::gnomeService, screenSaver::gnomePath, SLOT(gnomeSaverActiveChanged(bool)), true},
    {screenSaver::freedesktopService, screenSaver::freedesktopPath, SLOT(freedesktopSaverActiveChanged(bool)), false},
};

// Brings a D-Bus string to one line for the log.
std::string text(const QString& value) { return oneLine(value.toStdString()); }

// A property of the wrong type counts as absent.
std::optional<QString> objectPathIn(const QDBusMessage& reply) {
    // Unlike front(), value(0) reads an empty argument list as an empty QVariant rather than out
    // of range.
    const auto path = dbusValue<QDBusObjectPath>(reply.arguments().value(0));
    if (!path) return std::nullopt;
    return path->path();
}

// The object path of a User's Display property, a (so) structure; none when it names no session.
std::optional<QString> displaySessionIn(const QDBusMessage& reply) {
    // The property comes wrapped in a QDBusVariant. A structure Qt has no type for stays a
    // QDBusArgument, and anything else is not the (so) expected.
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const auto structure = value.value<QDBusArgument>();
    if (structure.currentSignature() != QStringLiteral("(so)")) return std::nullopt;
    QString id;
    QDBusObjectPath path;
    structure.beginStructure();
    structure >> id >> path;
    structure.endStructure();
    // An empty id or the root path "/" counts as no display session.
    if (id.isEmpty() || path.path() == QStringLiteral("/")) return std::nullopt;
    return path.path();
}

// GNOME's lock switch as the ask-for-password number.
Result<std::int64_t> askForPasswordIn(const GnomeLockSettings& settings) {
    // An unreadable setting gives ENODATA; lockEnabled true gives 1 and false gives 0.
    if (!settings.lockEnabled) return SystemError{ENODATA, "no usable lock-enabled setting"};
    return std::int64_t{*settings.lockEnabled ? 1 : 0};
}

Result<std::int64_t> askForPasswordDelayIn(const GnomeLockSettings& settings) {
    if (!settings.lockDelaySeconds) return SystemError{ENODATA, "no usable lock-delay setting"};
    return std::int64_t{*settings.lockDelaySeconds};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string all;
    // Example: {"a", "b"} gives "a; b", and an empty list gives an empty string.
    for (const auto& part : parts) all += (all.empty() ? "" : "; ") + part;
    return all;
}

}  // namespace

// schemaFolder is left empty here, which the header reads as GLib's own schema folders.
LogindSessionLock::Environment LogindSessionLock::Environment::ofProcess() {
    return {.sessionId = environmentVariable("XDG_SESSION_ID"),
            .xDisplay = environmentVariable("DISPLAY"),
            .desktop = environmentVariable("XDG_CURRENT_DESKTOP")};
}

// desktopKeepsHint_ is computed from environment_.desktop in the initializer list; this works
// because environment_ is declared, and so set, before it.
LogindSessionLock::LogindSessionLock(QDBusConnection systemBus, QDBusConnection sessionBus, MainLoop& loop,
                                     SystemLog& log, Environment environment)
    : systemBus_(std::move(systemBus)),
      sessionBus_(std::move(sessionBus)),
      loop_(loop),
      log_(log),
      environment_(std::move(environment)),
      desktopKeepsHint_(desktopFamily(environment_.desktop) != DesktopFamily::other) {
    // Both start asynchronous calls whose replies arrive later on the loop. Until then isLocked
    // reads false and lockSessionNow queues its requests.
    findBySessionId();
    watchScreenSavers();
}

LogindSessionLock::~LogindSessionLock() {
    // Cancels a still-open answer window so its timer does not fire after destruction.
    if (answerWindow_) loop_.cancel(*answerWindow_);
}

VelmorandCore::Subscription LogindSessionLock::subscribe(std::function<void(SessionNotice)> handler) {
    return notices_.subscribe(std::move(handler));
}

void LogindSessionLock::callAsync(QDBusConnection& bus, const QDBusMessage& call, Reply reply) {
    Velmorand::callAsync(bus, *this, call, std::move(reply));
}

// Deferring through the loop means a callback never runs inside its caller's own call; lifetime_'s
// guard drops it if this object is destroyed first.
void LogindSessionLock::later(Task task) { loop_.post(lifetime_.guard(std::move(task))); }

void LogindSessionLock::log(const std::string& line) { log_.info(logSubsystem, "session", oneLine(line)); }

void LogindSessionLock::findBySessionId() {
    // With no id, the chain goes straight to the next way, recording why for the final log line.
    if (environment_.sessionId.empty()) {
        lookupFailures_.push_back("XDG_SESSION_ID is not set");
        return findByProcess();
    }
    auto call = QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetSession"));
    call << QString::fromStdString(environment_.sessionId);
    callAsync(systemBus_, call, [this](const QDBusMessage& reply) {
        // An error reply and a reply without an object path both fall through to the next way.
        const auto path = isError(reply) ? std::nullopt : objectPathIn(reply);
        if (!path) {
            lookupFailures_.push_back("session " + oneLine(environment_.sessionId) + ": " + errorText(reply));
            return findByProcess();
        }
        // findByProcess is handed on as tryPath's next step in case the path turns out to be no
        // session.
        tryPath(*path, "from XDG_SESSION_ID", &LogindSessionLock::findByProcess);
    });
}

void LogindSessionLock::findByProcess() {
    auto call =
        QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetSessionByPID"));
    // GetSessionByPID takes a uint32, hence the cast from pid_t.
    call << static_cast<quint32>(::getpid());
    callAsync(systemBus_, call, [this](const QDBusMessage& reply) {
        const auto path = isError(reply) ? std::nullopt : objectPathIn(reply);
        if (!path) {
            lookupFailures_.push_back("this process: " + errorText(reply));
            return findByUserDisplay();
        }
        tryPath(*path, "of this process", &LogindSessionLock::findByUserDisplay);
    });
}

// The last way: the user's object, then its Display property. tryPath gets no next step, so a
// failure here settles the lookup as none.
void LogindSessionLock::findByUserDisplay() {
    auto call = QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetUser"));
    call << static_cast<quint32>(::getuid());
    callAsync(systemBus_, call, [this](const QDBusMessage& reply) {
        const auto user = isError(reply) ? std::nullopt : objectPathIn(reply);
        if (!user) {
            lookupFailures_.push_back("the user: " + errorText(reply));
            return settleLookup(std::nullopt);
        }
        auto get = QDBusMessage::createMethodCall(login1, *user, propertiesInterface, QStringLiteral("Get"));
        get << userInterface << QStringLiteral("Display");
        callAsync(systemBus_, get, [this](const QDBusMessage& display) {
            const auto path = isError(display) ? std::nullopt : displaySessionIn(display);
            if (!path) {
                lookupFailures_.push_back(isError(display) ? "the user's display session: " + errorText(display)
                                                           : "the user has no display session");
                return settleLookup(std::nullopt);
            }
            tryPath(*path, "the user's display session", nullptr);
        });
    });
}

// The same table drives connecting and disconnecting, so a path that proves to be no session drops
// exactly the three connections it got.
void LogindSessionLock::listenToSession(const QString& path, bool listen) {
    struct Signal {
        const QString& interface;
        QString name;
        const char* slot;
    };
    const Signal watched[] = {
        {propertiesInterface, QStringLiteral("PropertiesChanged"),
         SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList))},
        {sessionInterface, QStringLiteral("Lock"), SLOT(lockRequested())},
        {sessionInterface, QStringLiteral("Unlock"), SLOT(unlockRequested())},
    };
    for (const auto& signal : watched) {
        if (listen) {
            systemBus_.connect(login1, path, signal.interface, signal.name, this, signal.slot);
        } else {
            systemBus_.disconnect(login1, path, signal.interface, signal.name, this, signal.slot);
        }
    }
}

void LogindSessionLock::tryPath(const QString& path, const std::string& how, void (LogindSessionLock::*next)()) {
    // Listening before reading, so no change between the two is missed.
    listenToSession(path, true);
    auto call = QDBusMessage::createMethodCall(login1, path, propertiesInterface, QStringLiteral("GetAll"));
    call << sessionInterface;
    callAsync(systemBus_, call, [this, path, how, next](const QDBusMessage& reply) {
        // Anything but a property map is no session (qdbus_cast of another shape crashes in Qt).
        const bool isSession = !isError(reply) && reply.signature() == QLatin1String("a{sv}");
        if (!isSession) {
            listenToSession(path, false);
            lookupFailures_.push_back(
                text(path) + ": " + (isError(reply) ? errorText(reply) : "a reply of type " + text(reply.signature())));
            // next is a pointer to the following way; at the end of the chain it is nullptr and
            // the lookup settles as none.
            if (next) return (this->*next)();
            return settleLookup(std::nullopt);
        }
        // The signature checked above makes argument 0 a property map; a missing Id only shows as
        // "?" in the log line.
        const auto properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const auto id = dbusValue<QString>(properties.value(QStringLiteral("Id")));
        log("Locking logind session " + text(id.value_or(QStringLiteral("?"))) + ", " + how + ".");
        // Settling first sends any lock requests that were queued while the lookup was pending. A
        // LockedHint that is absent or of another type reads as unlocked.
        settleLookup(path);
        // Until now the flag said unlocked: a locked session is news to whoever asked.
        hintTold(dbusValue<bool>(properties.value(QStringLiteral("LockedHint"))).value_or(false), false);
    });
}

void LogindSessionLock::settleLookup(std::optional<QString> path) {
    // The lookup leaves pending only here. A lookup that found nothing stays none, and later locks
    // then fail with ESRCH.
    lookup_ = path ? Lookup::found : Lookup::none;
    if (path) sessionPath_ = *path;
    if (!path) log(std::string("Cannot lock the screen: ") + noSession + " (" + joined(lookupFailures_) + ").");
    lookupFailures_.clear();
    // std::exchange empties the queue before replaying it, so each request runs exactly once, now
    // against found or none instead of being queued again.
    for (auto& done : std::exchange(waitingLocks_, {})) lockSessionNow(std::move(done));
}

void LogindSessionLock::lockSessionNow(std::function<void(Failure)> done) {
    switch (lookup_) {
        case Lookup::pending: waitingLocks_.push_back(std::move(done)); return;
        // Posted, not called, so done never runs inside lockSessionNow.
        case Lookup::none: later([done = std::move(done)] { done(SystemError{ESRCH, noSession}); }); return;
        case Lookup::found: break;
    }
    // Each request restarts the answer window. For lockAnswerWait (10 s) after it, saverTold takes
    // a screen saver coming on as the locker's answer. The timer only clears answerWindow_, and an
    // older timer is cancelled first so one window is open at a time.
    if (answerWindow_) loop_.cancel(*answerWindow_);
    answerWindow_ = loop_.after(TimerClock::uptime, lockAnswerWait, lifetime_.guard([this] { answerWindow_.reset(); }));
    const auto call = QDBusMessage::createMethodCall(login1, sessionPath_, sessionInterface, QStringLiteral("Lock"));
    callAsync(systemBus_, call, [this, done = std::move(done)](const QDBusMessage& reply) {
        // Success is reported at once; whether the screen locks shows later through LockedHint or
        // a screen saver.
        if (!isError(reply)) return done(std::nullopt);
        // A refused lock closes the window, so a screen saver coming on next is not taken for this
        // lock.
        if (answerWindow_) loop_.cancel(*answerWindow_);
        answerWindow_.reset();
        const std::string reason = "logind did not lock the session (" + errorText(reply) + ")";
        log(reason + ".");
        // Errno 0 with the reason, and the D-Bus error name from the reply passed along beside it.
        done(SystemError{0, reason, reply.errorName().toStdString()});
    });
}

void LogindSessionLock::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                 const QStringList& /*invalidated: logind sends LockedHint's value*/) {
    // Only changes on the session interface concern the lock; a change without a Boolean
    // LockedHint is ignored.
    if (interface != sessionInterface) return;
    if (const auto hint = dbusValue<bool>(changed.value(QStringLiteral("LockedHint")))) hintTold(*hint, true);
}

// A desktop without a screen saver answers GetActive with an error: that source stays inactive.
void LogindSessionLock::watchScreenSavers() {
    // index is captured so that each reply updates the matching entry of savers_.
    for (std::size_t index = 0; index < std::size(screenSavers); ++index) {
        const ScreenSaver& saver = screenSavers[index];
        // Listening before asking, so no change between the two is missed.
        sessionBus_.connect(saver.service, saver.path, saver.service, QStringLiteral("ActiveChanged"), this,
                            saver.activeChangedSlot);
        const auto call =
            QDBusMessage::createMethodCall(saver.service, saver.path, saver.service, QStringLiteral("GetActive"));
        callAsync(sessionBus_, call, [this, index](const QDBusMessage& reply) {
            // An error leaves the saver at its defaults, inactive and not locking.
            if (isError(reply)) return;
            // A read passes told false, so it can never count as a repeat.
            if (const auto active = dbusValue<bool>(reply.arguments().value(0))) saverTold(index, *active, false);
        });
    }
}

// The indexes 0 and 1 are the positions in screenSavers and in savers_; reordering the table means
// changing them here.
void LogindSessionLock::gnomeSaverActiveChanged(bool active) { saverTold(0, active, true); }
void LogindSessionLock::freedesktopSaverActiveChanged(bool active) { saverTold(1, active, true); }

void LogindSessionLock::hintTold(bool locked, bool told) {
    // Only a signal telling the same value again is a repeat; a read never is.
    const bool repeated = told && hintLocked_ == locked;
    hintLocked_ = locked;
    // hintSeen_ never returns to false: once the hint was up, keepsHint holds for the rest of this
    // object's life and screen savers stop counting.
    if (locked) hintSeen_ = true;
    update(locked, repeated);
}

void LogindSessionLock::saverTold(std::size_t index, bool active, bool told) {
    auto& saver = savers_.at(index);
    const bool repeated = told && saver.active == active;
    // Where the hint decides, a screen saver says nothing; elsewhere it locks when it comes on
    // (or tells again that it is on) in answer to our lock, or is known to lock at once.
    saver.locks = active && !keepsHint() &&
                  ((saver.active && saver.locks) || answerWindow_.has_value() || screenSaverLocksAtOnce(index));
    // active is updated only after locks, because the formula reads the previous value. A saver
    // already on and locking keeps locking when it tells on again.
    saver.active = active;
    std::optional<bool> says;
    // says stays none for a saver that comes on without locking, so plain blanking neither counts
    // nor repeats. Example: without keepsHint, a locking saver going off says false and its locks
    // becomes false.
    if (!keepsHint() && (saver.locks || !active)) says = saver.locks;
    update(says, repeated);
}

bool LogindSessionLock::screenSaverLocksAtOnce(std::size_t index) const {
    // Only GNOME's entry has these settings; the freedesktop saver never locks at once.
    if (!screenSavers[index].hasGnomeLockSettings) return false;
    // The settings are read at each call, so a change to them counts from the next time the saver
    // comes on.
    const auto settings = readGnomeLockSettings(environment_.schemaFolder);
    // Both settings must be read: an empty optional compares unequal, so an unreadable setting is
    // not taken as locking at once.
    return settings.lockEnabled == true && settings.lockDelaySeconds == 0u;
}

void LogindSessionLock::update(std::optional<bool> says, bool repeated) {
    const bool locked =
        hintLocked_ ||
        (!keepsHint() && std::ranges::any_of(savers_, [](const ScreenSaverState& saver) { return saver.locks; }));
    // Example: with locked_ true, the hint told true again has says true and repeated true, so it
    // sends one more locked notice; a read of true has repeated false and sends none.
    if (locked == locked_ && !(repeated && says == locked)) return;
    locked_ = locked;
    notices_.emit(locked ? SessionNotice::locked : SessionNotice::unlocked);
}

// Requests to the desktop's locker, which answers by setting LockedHint; they say nothing of
// the state.
void LogindSessionLock::lockRequested() { log("logind asked the desktop to lock the session."); }
void LogindSessionLock::unlockRequested() { log("logind asked the desktop to unlock the session."); }

// Starts the screen-saver chain at the first entry, with no failures yet.
void LogindSessionLock::sleepDisplay(std::function<void(Failure)> done) {
    sleepWithScreenSaver(0, {}, std::move(done));
}

void LogindSessionLock::sleepWithScreenSaver(std::size_t index, std::vector<std::string> failures,
                                             std::function<void(Failure)> done) {
    // Past the last screen saver, DPMS is the last resort, carrying every failure for its log
    // line.
    if (index == std::size(screenSavers)) return sleepWithDpms(std::move(failures), std::move(done));
    // Copied so the lambda holds the entry; its references still point at the DBusNames strings.
    const ScreenSaver saver = screenSavers[index];
    auto call = QDBusMessage::createMethodCall(saver.service, saver.path, saver.service, QStringLiteral("SetActive"));
    call << true;
    callAsync(sessionBus_, call,
              [this, index, saver, failures = std::move(failures),
               done = std::move(done)](const QDBusMessage& reply) mutable {
                  // GNOME's answers nothing; the freedesktop one answers whether it took the request.
                  const bool answered = !isError(reply) && (reply.signature().isEmpty() || reply.signature() == "b");
                  // A missing Boolean, as in GNOME's empty answer, counts as taken; only an
                  // explicit false is a refusal.
                  if (answered && dbusValue<bool>(reply.arguments().value(0)).value_or(true)) return done(std::nullopt);
                  failures.push_back(saver.service.toStdString() + ": " +
                                     (isError(reply) ? errorText(reply)
                                      : answered     ? "refused"
                                                     : "an unexpected answer"));
                  // Each failure is recorded as "service: reason" before the next entry is tried.
                  sleepWithScreenSaver(index + 1, std::move(failures), std::move(done));
              });
}

void LogindSessionLock::sleepWithDpms(std::vector<std::string> failures, std::function<void(Failure)> done) {
    // finish is copied into both paths below; it logs every collected failure and reports ENOTSUP
    // with the fixed text.
    auto finish = [this](std::vector<std::string> failures, std::function<void(Failure)> done) {
        log(std::string("Cannot sleep the display: ") + noScreenSaver + " (" + joined(failures) + ").");
        done(SystemError{ENOTSUP, noScreenSaver});
    };
    // Without a display name X11 is not tried, and finish is posted so done never runs inside
    // sleepDisplay.
    if (environment_.xDisplay.empty()) {
        failures.push_back("X11: no display");
        later([finish, failures = std::move(failures), done = std::move(done)]() mutable {
            finish(std::move(failures), std::move(done));
        });
        return;
    }
    // forceDisplayOff gets its own copy of the display name rather than this. Its result comes
    // back through lifetime_'s guard, and none means the display went off.
    runInBackground(
        loop_, [display = environment_.xDisplay] { return forceDisplayOff(display); },
        lifetime_.guard([finish, failures = std::move(failures),
                         done = std::move(done)](std::optional<std::string> failure) mutable {
            if (!failure) return done(std::nullopt);
            failures.push_back("X11: " + *failure);
            finish(std::move(failures), std::move(done));
        }));
}

void LogindSessionLock::readPasswordStatus(std::function<void(Result<std::string>)> done) {
    // This always fails; it is posted so that done runs later on the loop, like the other answers.
    later([done = std::move(done)] { done(SystemError{ENOTSUP, "no screen-lock status text on Linux"}); });
}

void LogindSessionLock::readPasswordValue(PasswordValue which, std::function<void(Result<std::int64_t>)> done) {
    // The settings are read at each call. An uninstalled schema gives ENOENT, and an installed one
    // with an unreadable key gives ENODATA from the helpers above.
    const auto settings = readGnomeLockSettings(environment_.schemaFolder);
    Result<std::int64_t> answer = SystemError{ENOENT, "GNOME's screen saver settings are not installed"};
    if (settings.schemaInstalled) {
        answer = which == PasswordValue::askForPassword ? askForPasswordIn(settings) : askForPasswordDelayIn(settings);
    }
    // The answer is computed now but delivered later, through the guarded post.
    later([done = std::move(done), answer = std::move(answer)] { done(answer); });
}

}  // namespace Velmorand
