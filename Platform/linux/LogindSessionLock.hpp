#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/EventSource.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/SessionLock.hpp"
#include "Platform/SystemLog.hpp"

namespace Velmorand {

// The user's login session through logind. The session is looked up once, at construction:
// $XDG_SESSION_ID, else the session of this process, else the user's display session. The
// session is locked when its LockedHint says so, or when the desktop's screen saver (GNOME's
// or the freedesktop one) is active: some lockers never set the hint. Each change of that
// combined flag is one notice, and so is a source telling again what it told (as the locker
// does); another source joining a lock adds none. A lock found at start is a notice too, since
// `isLocked` said false until then. Locking asks logind to lock the session, which tells the desktop's locker. Display
// sleep goes to the desktop's screen saver (GNOME's, then the freedesktop one), else to X11
// DPMS. The password setting is GNOME's screen saver lock switch and delay; there is no
// status text to read.
class LogindSessionLock final : public QObject, public SessionLock {
    Q_OBJECT

public:
    // What the backend takes from the process's environment; tests give their own.
    struct Environment {
        std::string sessionId;     // $XDG_SESSION_ID; empty: ask logind
        std::string xDisplay;      // $DISPLAY; empty: no X11 fallback for display sleep
        std::string schemaFolder;  // empty: GLib's own schema folders

        static Environment ofProcess();
    };

    LogindSessionLock(QDBusConnection systemBus, QDBusConnection sessionBus, MainLoop& loop, SystemLog& log,
                      Environment environment);
    ~LogindSessionLock() override;

    bool isLocked() const override { return locked_; }
    void readPasswordStatus(std::function<void(Result<std::string>)> done) override;
    void readPasswordValue(PasswordValue which, std::function<void(Result<std::int64_t>)> done) override;
    void sleepDisplay(std::function<void(Failure)> done) override;
    void lockSessionNow(std::function<void(Failure)> done) override;
    VelmorandCore::Subscription subscribe(std::function<void(SessionNotice)> handler) override;

private Q_SLOTS:
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void lockRequested();
    void unlockRequested();
    void gnomeSaverActiveChanged(bool active);
    void freedesktopSaverActiveChanged(bool active);

private:
    using Reply = std::function<void(const QDBusMessage&)>;
    using LockDone = std::function<void(Failure)>;
    enum class Lookup { pending, found, none };

    void callAsync(QDBusConnection& bus, const QDBusMessage& call, Reply reply);
    void later(Task task);
    void log(const std::string& text);

    // The ways to find the session, tried in order; each hands on to the next when it fails.
    void findBySessionId();
    void findByProcess();
    void findByUserDisplay();
    void listenToSession(const QString& path, bool listen);
    void tryPath(const QString& path, const std::string& how, void (LogindSessionLock::*next)());
    void settleLookup(std::optional<QString> path);
    void lockFoundSession(LockDone done);
    void watchScreenSavers();
    // A source's state, read (`told` false) or told in a signal.
    void report(bool& source, bool locked, bool told);

    void sleepWithScreenSaver(std::size_t index, std::vector<std::string> failures, std::function<void(Failure)> done);
    void sleepWithDpms(std::vector<std::string> failures, std::function<void(Failure)> done);

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    MainLoop& loop_;
    SystemLog& log_;
    Environment environment_;

    Lookup lookup_ = Lookup::pending;
    QString sessionPath_;
    std::vector<std::string> lookupFailures_;
    std::vector<LockDone> waitingLocks_;
    bool hintLocked_ = false;
    std::array<bool, 2> saverActive_{};  // by the order of the screen savers
    bool locked_ = false;                // either of the above, as last told
    EventSource<SessionNotice> notices_;
    Lifetime lifetime_;  // posted tasks check it
};

}  // namespace Velmorand
