#pragma once

#include <QDBusMessage>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Platform/BleCentral.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/linux/BluetoothAddress.hpp"

namespace Velmorand {

class BlueZAgent;
class BlueZObjectMirror;

// What a peripheral uses of the central that handed it out; the central implements it, so
// neither reaches into the other's inside.
class BlueZHost {
public:
    // Calls BlueZ with the call's own time-out (BlueZTimeouts); `done` gets the reply on a later
    // turn of the loop, unless the central has gone by then.
    virtual void call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> done) = 0;
    virtual MainLoop& loop() = 0;
    virtual BlueZAgent& agent() = 0;
    virtual const BlueZObjectMirror& mirror() const = 0;
    virtual void log(const std::string& text) = 0;
    // Runs on a later turn of the loop, with the delegate, while the central lives.
    virtual void report(std::function<void(BleCentralDelegate&)> call) = 0;
    // The device object of this id: under an adapter with that address, never a path built from it.
    virtual std::optional<QString> findDevice(const BlueZDeviceId& id) const = 0;
    virtual std::optional<BlueZDeviceId> idOf(const QString& devicePath) const = 0;

protected:
    ~BlueZHost() = default;
};

}  // namespace Velmorand
