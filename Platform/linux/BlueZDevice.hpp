#pragma once

#include <QDBusMessage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/BleCentral.hpp"
#include "Platform/linux/BlueZErrors.hpp"
#include "Platform/linux/BlueZHost.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

// One device as the parts of its peripheral see it (its GATT objects, its reads and
// notifications, its writes): each takes what it needs from here, none from another's inside.
class BlueZDevice {
public:
    // The central, or none once it has gone.
    virtual BlueZHost* central() const = 0;
    // The device's object, found again by its addresses when BlueZ replaced it.
    virtual std::optional<QString> devicePath() const = 0;
    // A boolean of the device; false unless BlueZ says true.
    virtual bool deviceFlag(const QString& name) const = 0;
    // Connected, through a central that still lives.
    virtual bool onLink() const = 0;
    // Numbers the links, so an answer of an ended one is dropped.
    virtual std::uint64_t link() const = 0;
    // Runs `what` later with the device's handle, unless this link has ended by then.
    virtual void onThisLink(std::function<void(const BlePeripheralHandle&, BleCentralDelegate&)> what) = 0;

protected:
    ~BlueZDevice() = default;
};

// What a call on an object BlueZ no longer has ends with.
inline const SystemError noSuchObject{0, "the device is gone", "org.bluez.Error.DoesNotExist"};

// The failure a reply of BlueZ carries; none for a method's return.
inline Failure failureOf(const QDBusMessage& reply) {
    if (!isError(reply)) return std::nullopt;
    return bleErrorFromBlueZ(reply.errorName().toStdString(), reply.errorMessage().toStdString());
}

}  // namespace Velmorand
