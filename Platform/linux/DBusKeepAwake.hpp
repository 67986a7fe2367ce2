#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <cstdint>
#include <map>
#include <optional>

#include "Platform/KeepAwake.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/SystemLog.hpp"

namespace Velmorand {

// Keeps the display awake two ways, since desktops heed one or the other: the session's
// org.freedesktop.ScreenSaver Inhibit (given back with UnInhibit and its cookie) and a logind
// "idle" block inhibitor (given back by closing its file descriptor). A hold is taken when either
// answers yes; a release also gives back what answers after it. Going away releases every hold,
// and what is granted after that is given back too.
class DBusKeepAwake final : public KeepAwake {
public:
    DBusKeepAwake(QDBusConnection system, QDBusConnection session, SystemLog& log);
    ~DBusKeepAwake() override;
    DBusKeepAwake(const DBusKeepAwake&) = delete;
    DBusKeepAwake& operator=(const DBusKeepAwake&) = delete;

    KeepAwakeToken hold(std::string_view reason, std::function<void(bool taken)> taken) override;
    void release(KeepAwakeToken token) override;

private:
    struct Hold {
        std::optional<quint32> cookie;
        QDBusUnixFileDescriptor inhibitor;
        int unanswered = 2;
        bool taken = false;
        std::function<void(bool)> report;
    };

    void answered(std::uint64_t token, bool tookHold);
    void unInhibit(quint32 cookie);
    void note(const std::string& text);

    QDBusConnection system_;
    QDBusConnection session_;
    SystemLog& log_;
    QObject context_;  // UnInhibit calls under way; their replies are dropped with it
    std::uint64_t lastToken_ = 0;
    std::map<std::uint64_t, Hold> holds_;
    Lifetime lifetime_;  // Inhibit replies check it
};

}  // namespace Velmorand
