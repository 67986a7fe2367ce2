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
// $XDG_SESSION_ID, else the session of this process, else the user's display session.
//
// A blanked screen is no locked one. Where the desktop keeps the session's LockedHint (GNOME and
// KDE by $XDG_CURRENT_DESKTOP, or any desktop once the hint has been seen up), the hint alone
// says whether the session is locked. Elsewhere the desktop's screen saver (GNOME's or the
// freedesktop one) coming on stands for a lock too, when it is known to lock at once (GNOME's
// screen saver with its lock on and no delay) or when it comes on in answer to a lock we asked
// for; any other screen saver only blanks the screen.
//
// Each change of the locked flag is one notice, and so is a source telling again what it told
// (as the locker does); another source joining a lock adds none. A lock found at start is a
// notice too, since `isLocked` said false until then. Locking asks logind to lock the session,
// which tells the desktop's locker. Display sleep goes to the desktop's screen saver (GNOME's,
// then the freedesktop one), else to X11 DPMS. The password setting is GNOME's screen saver lock
// switch and delay; there is no status text to read.
class LogindSessionLock final : public QObject, public SessionLock {
    Q_OBJECT

public:
    // What the backend takes from the process's environment; tests give their own.
    struct Environment {
        std::string sessionId;     // $XDG_SESSION_ID; empty: ask logind
        std::string xDisplay;      // $DISPLAY; empty: no X11 fallback for display sleep
        std::string schemaFolder;  // empty: GLib's own schema folders
        std::string desktop;       // $XDG_CURRENT_DESKTOP

        static Environment ofProcess();
    };

    // A screen saver that comes on this long after we asked logind to lock is the locker's answer.
    static constexpr VelmorandCore::Seconds lockAnswerWait{10};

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
    void hintTold(bool locked, bool told);
    void saverTold(std::size_t index, bool active, bool told);
    bool keepsHint() const { return desktopKeepsHint_ || hintSeen_; }
    bool screenSaverLocksAtOnce(std::size_t index) const;
    // Tells the subscribers when the flag changed, or when the source repeated what it `says`
    // of the lock and that is the flag; none: the source said nothing of it.
    void update(std::optional<bool> says, bool repeated);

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
    bool hintSeen_ = false;  // the hint has been up: this desktop keeps it
    bool desktopKeepsHint_;
    struct ScreenSaverState {
        bool active = false;
        bool locks = false;  // this time it came on, it locked
    };
    std::array<ScreenSaverState, 2> savers_{};  // by the order of the screen savers
    std::optional<TimerId> answerWindow_;       // open while a screen saver coming on answers our lock
    bool locked_ = false;                       // as last told
    EventSource<SessionNotice> notices_;
    Lifetime lifetime_;  // posted tasks check it
};

}  // namespace Velmorand
