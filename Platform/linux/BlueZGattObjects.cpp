/*
 * Finds a device's GATT service and characteristic objects in the central's mirror and answers the
 * app's discovery from that copy, without asking BlueZ. A service is tied to the device by its
 * Device property, and a characteristic to a service by its Service property, each compared with
 * an object path. Discovery results and change reports reach the delegate through onThisLink, so
 * they come on a later turn and are dropped if the link has ended. services_ holds the last
 * discovered list: changed() prunes it and linkEnded() empties it.
 */
#include "Platform/linux/BlueZGattObjects.hpp"

#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "Platform/linux/BlueZObjectMirror.hpp"
#include "Platform/linux/DBusNames.hpp"

namespace Velmorand {

using VelmorandCore::Uuid;

namespace {

std::optional<Uuid> uuidOf(const QVariantMap& properties) {
    const auto text = dbusValue<QString>(properties.value(QStringLiteral("UUID")));
    if (!text) return std::nullopt;
    return Uuid::fromText(text->toStdString());
}

bool refersTo(const QVariantMap& properties, const QString& name, const QString& path) {
    return objectPathOf(properties.value(name)) == path;
}

// An empty filter wants every UUID.
bool wanted(const std::vector<Uuid>& uuids, const Uuid& uuid) {
    return uuids.empty() || std::find(uuids.begin(), uuids.end(), uuid) != uuids.end();
}

}  // namespace

std::optional<QString> BlueZGattObjects::servicePath(const Uuid& uuid) const {
    const auto device = device_.devicePath();
    if (!device) return std::nullopt;
    for (const auto& [path, interfaces] : device_.central()->mirror().objects()) {
        const auto service = interfaces.find(bluez::gattServiceInterface);
        if (service != interfaces.end() && refersTo(service->second, QStringLiteral("Device"), *device) &&
            uuidOf(service->second) == uuid)
            return path;
    }
    return std::nullopt;
}

std::optional<QString> BlueZGattObjects::characteristicPath(const BleCharacteristic& characteristic) const {
    // Only the first service object with the characteristic's service UUID is searched, so a
    // characteristic under a second instance of that service is not found.
    const auto service = servicePath(characteristic.service);
    if (!service) return std::nullopt;
    for (const auto& [path, interfaces] : device_.central()->mirror().objects()) {
        const auto found = interfaces.find(bluez::gattCharacteristicInterface);
        if (found != interfaces.end() && refersTo(found->second, QStringLiteral("Service"), *service) &&
            uuidOf(found->second) == characteristic.uuid)
            return path;
    }
    return std::nullopt;
}

void BlueZGattObjects::discoverServices(std::vector<Uuid> uuids) {
    // Off the link nothing is reported at all, not even an error.
    if (!device_.onLink()) return;
    // Connected means BlueZ has resolved the services: they are in the mirror.
    device_.onThisLink([this, uuids = std::move(uuids)](const BlePeripheralHandle& self, BleCentralDelegate& d) {
        // Each discovery replaces the whole list rather than merging into it; a service whose UUID
        // is missing or unreadable is skipped.
        services_.clear();
        const auto device = device_.devicePath();
        for (const auto& [path, interfaces] : device_.central()->mirror().objects()) {
            const auto service = interfaces.find(bluez::gattServiceInterface);
            if (!device || service == interfaces.end() || !refersTo(service->second, QStringLiteral("Device"), *device))
                continue;
            const auto uuid = uuidOf(service->second);
            if (uuid && wanted(uuids, *uuid)) services_.push_back({*uuid});
        }
        // Success is always reported; if the device path could not be found, the list is simply
        // empty.
        d.discoveredServices(self, std::nullopt);
    });
}

void BlueZGattObjects::discoverCharacteristics(const BleService& service, std::vector<Uuid> uuids) {
    if (!device_.onLink()) return;
    device_.onThisLink(
        [this, service, uuids = std::move(uuids)](const BlePeripheralHandle& self, BleCentralDelegate& d) {
            std::vector<BleCharacteristic> found;
            // The service is looked up when the task runs, not when discovery was asked for, so a
            // service gone in between gives an empty list.
            if (const auto servicePath = this->servicePath(service.uuid)) {
                for (const auto& [path, interfaces] : device_.central()->mirror().objects()) {
                    const auto characteristic = interfaces.find(bluez::gattCharacteristicInterface);
                    if (characteristic == interfaces.end() ||
                        !refersTo(characteristic->second, QStringLiteral("Service"), *servicePath))
                        continue;
                    const auto uuid = uuidOf(characteristic->second);
                    if (uuid && wanted(uuids, *uuid)) found.push_back({service.uuid, *uuid});
                }
            }
            d.discoveredCharacteristics(self, service, found, std::nullopt);
        });
}

void BlueZGattObjects::changed() {
    // std::exchange marks a report as pending and returns the old flag, so several added or
    // removed signals before the posted task runs give one servicesChanged; three services removed
    // in one change are reported together.
    if (std::exchange(changePending_, true)) return;
    device_.onThisLink([this](const BlePeripheralHandle& self, BleCentralDelegate& d) {
        // Cleared before the delegate runs, so a change made during the callback posts a new
        // report.
        changePending_ = false;
        std::vector<BleService> kept;
        std::vector<BleService> invalidated;
        // A service is kept while any object of this device still carries its UUID.
        for (const auto& service : services_) (servicePath(service.uuid) ? kept : invalidated).push_back(service);
        services_ = kept;
        d.servicesChanged(self, invalidated);
    });
}

void BlueZGattObjects::linkEnded() {
    // Resetting the flag lets the next link's first change post a report; the task posted on the
    // ended link is dropped by onThisLink.
    services_.clear();
    changePending_ = false;
}

}  // namespace Velmorand
