#include "Platform/linux/BlueZTimeouts.hpp"

#include <QDBusMessage>
#include <QString>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

namespace {

// Connects, reads and notification switches wait on the radio and on the phone: as long as
// D-Bus's default wait, not the ordinary one.
constexpr int radioTimeoutMs = 25'000;
// Above the outbox's 35 s answer wait; D-Bus's default 25 s would end writes early.
constexpr int writeTimeoutMs = 40'000;
// The phone's system may ask its user before it bonds.
constexpr int pairTimeoutMs = 120'000;

struct MethodWait {
    const QString& interface;
    const char* method;
    int timeoutMs;
};

const MethodWait methodWaits[] = {
    {bluez::deviceInterface, "Connect", radioTimeoutMs},
    {bluez::deviceInterface, "Disconnect", radioTimeoutMs},
    {bluez::deviceInterface, "Pair", pairTimeoutMs},
    {bluez::gattCharacteristicInterface, "ReadValue", radioTimeoutMs},
    {bluez::gattCharacteristicInterface, "StartNotify", radioTimeoutMs},
    {bluez::gattCharacteristicInterface, "StopNotify", radioTimeoutMs},
    {bluez::gattCharacteristicInterface, "WriteValue", writeTimeoutMs},
};

class StandardTimeouts final : public BlueZTimeouts {
public:
    int timeoutMs(const QDBusMessage& call) const override {
        for (const auto& wait : methodWaits) {
            if (call.interface() == wait.interface && call.member() == QLatin1String(wait.method))
                return wait.timeoutMs;
        }
        return ordinaryCallTimeoutMs;
    }
};

}  // namespace

const BlueZTimeouts& BlueZTimeouts::standard() {
    static const StandardTimeouts timeouts;
    return timeouts;
}

}  // namespace Velmorand
