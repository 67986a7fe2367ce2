#pragma once

class QDBusMessage;

namespace Velmorand {

// How long a call to BlueZ waits for its answer before it ends in
// org.freedesktop.DBus.Error.NoReply. The central takes every call's time-out from here, so a
// test can wrap the standard ones and shorten one.
class BlueZTimeouts {
public:
    // Each method's own wait, and the ordinary one for the rest.
    static const BlueZTimeouts& standard();

    virtual ~BlueZTimeouts() = default;
    virtual int timeoutMs(const QDBusMessage& call) const = 0;
};

}  // namespace Velmorand
