/*
 * Sends each write as a GattCharacteristic1.WriteValue call of type "request" through the device's
 * central and reports its outcome to the delegate under a fresh id. The id, the captured link and
 * the characteristic travel with the reply, so answers can arrive in any order and still be
 * matched. The longest value comes from the largest MTU that the mirror shows among the device's
 * characteristics.
 */
#include "Platform/linux/BlueZWrites.hpp"

#include <QByteArray>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "Platform/linux/BlueZCall.hpp"
#include "Platform/linux/BlueZObjectMirror.hpp"

namespace Velmorand {

BleWriteId BlueZWrites::write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) {
    // The id is taken before any check, so every call gets a distinct id, even one that is never
    // sent or, off the link, never answered.
    const BleWriteId id{++lastWrite_};
    if (!device_.onLink()) return id;
    const auto path = gatt_.characteristicPath(characteristic);
    if (!path) {
        // A characteristic without a known object path is answered at once with noSuchObject
        // instead of going to BlueZ.
        device_.onThisLink([characteristic, id](const BlePeripheralHandle& self, BleCentralDelegate& d) {
            d.wroteValue(self, characteristic, id, noSuchObject);
        });
        return id;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    auto* central = device_.central();
    central->call(bluez::methodCall(*path, bluez::gattCharacteristicInterface, QStringLiteral("WriteValue"),
                                    {bytes, QVariantMap{{QStringLiteral("type"), QStringLiteral("request")}}}),
                  lifetime_.guard([this, link = device_.link(), characteristic, id](const QDBusMessage& reply) {
                      // A reply that arrives after the link has changed is dropped, so an answer
                      // from an earlier connection never reaches the delegate as if it belonged to
                      // the current one.
                      if (device_.link() != link) return;
                      device_.onThisLink([characteristic, id, error = failureOf(reply)](const BlePeripheralHandle& self,
                                                                                        BleCentralDelegate& d) {
                          d.wroteValue(self, characteristic, id, error);
                      });
                  }));
    return id;
}

std::size_t BlueZWrites::maxWriteLength() const {
    // The prefix ends in '/' so that only objects below this device's path count. For example, an
    // MTU of 247 allows 244 bytes, after the 3-byte ATT header. With no MTU, or one of 3 or less,
    // the result is 20.
    int mtu = 0;
    if (const auto device = device_.devicePath()) {
        const auto prefix = *device + QLatin1Char('/');
        for (const auto& [path, interfaces] : device_.central()->mirror().objects()) {
            const auto characteristic = interfaces.find(bluez::gattCharacteristicInterface);
            if (path.startsWith(prefix) && characteristic != interfaces.end())
                mtu = std::max<int>(mtu,
                                    dbusValue<ushort>(characteristic->second.value(QStringLiteral("MTU"))).value_or(0));
        }
    }
    // BlueZ before 5.62 does not tell the MTU: the smallest ATT MTU leaves 20.
    return mtu > 3 ? static_cast<std::size_t>(mtu - 3) : 20;
}

}  // namespace Velmorand
