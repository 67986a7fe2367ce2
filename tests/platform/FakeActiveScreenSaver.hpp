#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>

#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// A desktop's screen saver (GNOME's or the freedesktop one, by service and path) hand-made on
// dbusmock: GetActive answers its state, and each change of state is an ActiveChanged signal,
// as a locker that never touches logind's LockedHint does.
class FakeActiveScreenSaver {
public:
    FakeActiveScreenSaver(PrivateBus& bus, const QString& service, const QString& path);
    bool running() const { return pid_.has_value(); }

    // The screen saver comes on or goes off.
    void setActive(bool active);

private:
    PrivateBus& bus_;
    QString service_;
    QString path_;
    std::optional<pid_t> pid_;
};

}  // namespace Velmorand::test
