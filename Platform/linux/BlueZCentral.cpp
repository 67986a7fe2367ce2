/*
 * Runs BLE central work through BlueZ over D-Bus. A BlueZObjectMirror holds BlueZ's objects and
 * reports loads and changes here. From those this class recomputes the adapter state, routes
 * device, GATT and value changes to the BlueZPeripheral that owns the path, and during a scan
 * turns fresh RSSI readings into discoveries. Bus calls go through call, and delegate events
 * through report, which posts them to the main loop wrapped in lifetime_.guard. There is one
 * peripheral per device path; it is kept while held elsewhere or busy. Scans are numbered, so late
 * replies from an earlier scan change nothing.
 */
#include "Platform/linux/BlueZCentral.hpp"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "Platform/linux/BlueZCall.hpp"
#include "Platform/linux/BlueZPeripheral.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

using VelmorandCore::Uuid;

namespace {

std::optional<BluetoothAddress> addressOf(const QVariantMap& properties) {
    const auto text = dbusValue<QString>(properties.value(QStringLiteral("Address")));
    if (!text) return std::nullopt;
    return BluetoothAddress::fromText(text->toStdString());
}

QString objectPathOf(const QVariantMap& properties, const QString& name) {
    return Velmorand::objectPathOf(properties.value(name));
}

bool advertisesAny(const QVariantMap& device, const std::vector<Uuid>& services) {
    // An empty service list accepts every device.
    if (services.empty()) return true;
    // A device without UUIDs fails a non-empty list; texts that are not UUIDs match nothing.
    const auto uuids = dbusValue<QStringList>(device.value(QStringLiteral("UUIDs"))).value_or(QStringList());
    return std::any_of(uuids.begin(), uuids.end(), [&](const QString& text) {
        const auto uuid = Uuid::fromText(text.toStdString());
        return uuid && std::find(services.begin(), services.end(), *uuid) != services.end();
    });
}

}  // namespace

BlueZCentral::BlueZCentral(QDBusConnection bus, MainLoop& loop, SystemLog& log, const BlueZTimeouts& timeouts)
    : bus_(std::move(bus)), loop_(loop), log_(log), timeouts_(timeouts), agent_(bus_, log), mirror_(bus_, *this) {}

BlueZCentral::~BlueZCentral() {
    // The retry timer captures this, so it is cancelled first. Peripherals held elsewhere can
    // outlive this object, so each is detached.
    cancelDiscoveryRetry();
    for (const auto& peripheral : peripherals_) peripheral->detach();
}

void BlueZCentral::log(const std::string& text) { log_.info(logSubsystem, "bluetooth", oneLine(text)); }

void BlueZCentral::logOnce(bool& logged, const std::string& text) {
    // Logs only the first time; the flag must be cleared to log again, which scan does for
    // discovery failures.
    if (!std::exchange(logged, true)) log(text);
}

void BlueZCentral::call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> done) {
    callAsync(bus_, context_, message, std::move(done), timeouts_.timeoutMs(message));
}

void BlueZCentral::report(std::function<void(BleCentralDelegate&)> call) {
    loop_.post(lifetime_.guard([this, call = std::move(call)] {
        // delegate_ is read when the posted task runs, not when it is posted.
        if (delegate_) call(*delegate_);
    }));
}

void BlueZCentral::start(BleCentralDelegate& delegate) {
    delegate_ = &delegate;
    // While BlueZ's objects load, the state is not known yet: the load reports it.
    if (mirror_.status() != BlueZObjectMirror::Status::loading) report([](BleCentralDelegate& d) { d.stateUpdated(); });
}

// State.

std::optional<QString> BlueZCentral::currentAdapter() const {
    // The adapter whose address matches preferredAdapter_ wins; otherwise the first adapter in the
    // mirror's order is used.
    std::optional<QString> first;
    for (const auto& [path, interfaces] : mirror_.objects()) {
        const auto adapter = interfaces.find(bluez::adapterInterface);
        if (adapter == interfaces.end()) continue;
        if (preferredAdapter_ && addressOf(adapter->second) == preferredAdapter_) return path;
        if (!first) first = path;
    }
    return first;
}

bool BlueZCentral::powered(const QString& adapter) const {
    // An adapter without a readable Powered property counts as off.
    return dbusValue<bool>(mirror_.property(adapter, bluez::adapterInterface, QStringLiteral("Powered")))
        .value_or(false);
}

BleCentralState BlueZCentral::computeState() {
    switch (mirror_.status()) {
        case BlueZObjectMirror::Status::loading: return BleCentralState::unknown;
        case BlueZObjectMirror::Status::absent:
            logOnce(loggedNoBlueZ_, "no Bluetooth: BlueZ (org.bluez) is not on the system bus");
            return BleCentralState::unsupported;
        // denied and failed share one flag, so only the first of those two failures is logged.
        case BlueZObjectMirror::Status::denied:
            logOnce(loggedLoadFailure_, "Bluetooth not allowed: " + mirror_.failure().toStdString());
            return BleCentralState::unauthorized;
        case BlueZObjectMirror::Status::failed:
            logOnce(loggedLoadFailure_,
                    "no Bluetooth: cannot read BlueZ's objects: " + mirror_.failure().toStdString());
            return BleCentralState::unsupported;
        case BlueZObjectMirror::Status::loaded: break;
    }
    const auto adapter = currentAdapter();
    if (!adapter) {
        logOnce(loggedNoAdapter_, "no Bluetooth: this computer has no Bluetooth adapter");
        return BleCentralState::unsupported;
    }
    return powered(*adapter) ? BleCentralState::poweredOn : BleCentralState::poweredOff;
}

void BlueZCentral::refreshState() {
    const auto state = computeState();
    // Leaving poweredOn drops the scan here without a StopDiscovery call, and cancels any pending
    // retry.
    if (state != BleCentralState::poweredOn) {
        scanning_ = false;
        discoveringOn_.reset();
        cancelDiscoveryRetry();
    }
    // Links on an adapter that went away or stopped cannot go on.
    for (const auto& peripheral : std::vector(peripherals_)) {
        if (peripheral->idle()) continue;
        const auto device = peripheral->devicePath();
        if (!device) {
            peripheral->gone();
            continue;
        }
        // The device's Adapter property names the adapter whose Powered flag decides between
        // stopping the link and rechecking it.
        const auto adapter =
            objectPathOf(*mirror_.properties(*device, bluez::deviceInterface), QStringLiteral("Adapter"));
        if (!powered(adapter))
            peripheral->stopped();
        else
            peripheral->recheckLink();
    }
    // Only a change is reported, so repeated refreshes stay quiet.
    if (state == state_) return;
    state_ = state;
    if (delegate_) report([](BleCentralDelegate& d) { d.stateUpdated(); });
}

// The mirror's reports.

void BlueZCentral::mirrorReset() {
    // A mirror that is not loaded means BlueZ's agents cannot be counted on, so the agent
    // registers again when next needed.
    if (mirror_.status() != BlueZObjectMirror::Status::loaded) agent_.forgetRegistration();
    agent_.setBlueZName(mirror_.bluezName());
    // After a reload, where our discovery runs is no longer known.
    discoveringOn_.reset();
    refreshState();
    forgetUnheld();
}

void BlueZCentral::interfacesAdded(const QString& path, const QStringList& interfaces) {
    // A new adapter may change which adapter is current, and so the state.
    if (interfaces.contains(bluez::adapterInterface)) refreshState();
    if (interfaces.contains(bluez::deviceInterface) && scanning_) maybeReportDiscovery(path);
    if (interfaces.contains(bluez::gattServiceInterface)) {
        // GATT service objects sit below the device's path, so owner finds the peripheral by path
        // prefix.
        if (auto peripheral = owner(path)) peripheral->gattChanged(path, false);
    }
}

void BlueZCentral::interfacesRemoved(const QString& path, const BlueZObjectMirror::Interfaces& removed) {
    if (removed.contains(bluez::adapterInterface)) {
        // The removed adapter can no longer be running our discovery.
        if (discoveringOn_ == path) discoveringOn_.reset();
        refreshState();
    }
    if (removed.contains(bluez::deviceInterface)) {
        for (const auto& peripheral : std::vector(peripherals_)) {
            if (peripheral->knownPath() == path && !peripheral->devicePath()) peripheral->gone();
        }
        // A device leaving may leave idle peripherals that nobody else holds.
        forgetUnheld();
    }
    if (removed.contains(bluez::gattServiceInterface)) {
        if (auto peripheral = owner(path)) peripheral->gattChanged(path, true);
    }
}

void BlueZCentral::propertiesChanged(const QString& path, const QString& interface, const QVariantMap& changed) {
    if (interface == bluez::adapterInterface) {
        // Address matters too: it decides which adapter matches preferredAdapter_.
        if (changed.contains(QStringLiteral("Powered")) || changed.contains(QStringLiteral("Address"))) refreshState();
    } else if (interface == bluez::deviceInterface) {
        for (const auto& peripheral : std::vector(peripherals_)) {
            if (peripheral->devicePath() == path) peripheral->deviceChanged(changed);
        }
        // With DuplicateData set, each advertisement seen during the scan updates RSSI, so a
        // change counts as a new sighting.
        if (scanning_ && changed.contains(QStringLiteral("RSSI"))) maybeReportDiscovery(path);
    } else if (interface == bluez::gattCharacteristicInterface && changed.contains(QStringLiteral("Value"))) {
        const auto value = dbusValue<QByteArray>(changed.value(QStringLiteral("Value")));
        // A Value that is not a byte array is ignored.
        if (auto peripheral = owner(path); peripheral && value) peripheral->valueChanged(path, *value);
    }
}

void BlueZCentral::deviceDisconnected(const QString& path, const QString& reason, const QString& message) {
    for (const auto& peripheral : peripherals_) {
        if (peripheral->devicePath() == path) peripheral->disconnectReason(reason, message);
    }
}

// Devices.

std::optional<BlueZDeviceId> BlueZCentral::idOf(const QString& devicePath) const {
    // An id needs the device and its adapter in the mirror, and both Address properties readable;
    // the same device seen through two adapters gets two ids.
    const auto* device = mirror_.properties(devicePath, bluez::deviceInterface);
    if (!device) return std::nullopt;
    const auto* adapter = mirror_.properties(objectPathOf(*device, QStringLiteral("Adapter")), bluez::adapterInterface);
    if (!adapter) return std::nullopt;
    const auto adapterAddress = addressOf(*adapter);
    const auto deviceAddress = addressOf(*device);
    if (!adapterAddress || !deviceAddress) return std::nullopt;
    return BlueZDeviceId{*adapterAddress, *deviceAddress};
}

std::optional<QString> BlueZCentral::findDevice(const BlueZDeviceId& id) const {
    for (const auto& [path, interfaces] : mirror_.objects()) {
        if (interfaces.contains(bluez::deviceInterface) && idOf(path) == id) return path;
    }
    return std::nullopt;
}

std::shared_ptr<BlueZPeripheral> BlueZCentral::peripheralAt(const QString& devicePath) {
    for (const auto& peripheral : peripherals_) {
        // An existing peripheral for the path is returned before any new one is made.
        if (peripheral->devicePath() == devicePath) return peripheral;
    }
    const auto id = idOf(devicePath);
    if (!id) return nullptr;
    // The peripheral is built with this object as its BlueZHost.
    BlueZHost& host = *this;
    auto peripheral = std::make_shared<BlueZPeripheral>(host, devicePath, *id);
    peripherals_.push_back(peripheral);
    return peripheral;
}

void BlueZCentral::forgetUnheld() {
    std::erase_if(peripherals_, [](const std::shared_ptr<BlueZPeripheral>& peripheral) {
        // use_count 1 means only this list holds it; a peripheral that is not idle stays even
        // then.
        return peripheral.use_count() == 1 && peripheral->idle();
    });
}

std::shared_ptr<BlueZPeripheral> BlueZCentral::owner(const QString& objectPath) const {
    for (const auto& peripheral : peripherals_) {
        // The slash stops /org/bluez/hci0/dev_1 from owning objects under /org/bluez/hci0/dev_12.
        if (objectPath.startsWith(peripheral->knownPath() + QLatin1Char('/'))) return peripheral;
    }
    return nullptr;
}

BlePeripheralHandle BlueZCentral::retrieve(const Uuid& id) {
    const auto deviceId = BlueZDeviceId::fromUuid(id);
    if (!deviceId) return nullptr;
    const auto path = findDevice(*deviceId);
    if (!path) return nullptr;
    // The device's adapter becomes the preferred one, so the state and later scans follow it.
    preferredAdapter_ = deviceId->adapter;
    auto peripheral = peripheralAt(*path);
    refreshState();  // the phone's adapter may be another one
    return peripheral;
}

void BlueZCentral::connect(const BlePeripheralHandle& handle) {
    auto peripheral = std::dynamic_pointer_cast<BlueZPeripheral>(handle);
    // Handles from another central, and calls while not powered on, are ignored without any
    // report.
    if (!peripheral || !peripheral->belongsTo(*this) || state_ != BleCentralState::poweredOn) return;
    peripheral->connect();
}

void BlueZCentral::cancelConnection(const BlePeripheralHandle& handle) {
    auto peripheral = std::dynamic_pointer_cast<BlueZPeripheral>(handle);
    if (peripheral && peripheral->belongsTo(*this)) peripheral->cancel();
}

// Scanning.

void BlueZCentral::scan(std::vector<Uuid> services) {
    // The scan is not recorded here, so it does not resume by itself when power returns.
    if (state_ != BleCentralState::poweredOn) return;
    const auto adapter = currentAdapter();
    if (!adapter) return;
    scanning_ = true;
    scanServices_ = std::move(services);
    cancelDiscoveryRetry();
    loggedDiscoveryFailure_ = false;
    QStringList uuids;
    // BlueZ's filter gets the UUIDs as lowercase text.
    for (const auto& uuid : scanServices_) uuids.append(QString::fromStdString(uuid.text()).toLower());
    const QVariantMap filter{
        {QStringLiteral("UUIDs"), uuids},
        {QStringLiteral("Transport"), QStringLiteral("le")},
        // Every advertisement, not only the first: the signal must be fresh.
        {QStringLiteral("DuplicateData"), true},
    };
    // Replies compare this number, so a scan that was stopped or replaced meanwhile starts
    // nothing.
    const auto session = ++scanSession_;
    call(bluez::methodCall(*adapter, bluez::adapterInterface, QStringLiteral("SetDiscoveryFilter"), {filter}),
         [this, session, adapter = *adapter](const QDBusMessage& reply) {
             // A failed filter is only logged; discovery is started anyway.
             if (isError(reply)) log("cannot set the discovery filter: " + reply.errorMessage().toStdString());
             // When discoveringOn_ is already this adapter, our discovery runs there and is not
             // started again.
             if (session == scanSession_ && scanning_ && discoveringOn_ != adapter) startDiscovery(adapter);
         });
}

void BlueZCentral::startDiscovery(const QString& adapter) {
    call(bluez::methodCall(adapter, bluez::adapterInterface, QStringLiteral("StartDiscovery")),
         [this, adapter, session = scanSession_](const QDBusMessage& reply) {
             // InProgress: ours already runs.
             if (isError(reply) && reply.errorName() != QLatin1String("org.bluez.Error.InProgress")) {
                 logOnce(loggedDiscoveryFailure_,
                         "cannot start discovery, trying again: " + reply.errorName().toStdString() + " " +
                             reply.errorMessage().toStdString());
                 // At most one retry waits at a time, and none for a scan that has ended or been
                 // replaced.
                 if (session != scanSession_ || !scanning_ || discoveryRetry_) return;
                 discoveryRetry_ = loop_.after(TimerClock::uptime, discoveryRetryDelay, [this, adapter, session] {
                     // Cleared first, so the retried attempt can set up its own retry.
                     discoveryRetry_.reset();
                     // Still the same scan, on the same adapter.
                     if (session == scanSession_ && scanning_ && discoveringOn_ != adapter &&
                         currentAdapter() == adapter)
                         startDiscovery(adapter);
                 });
                 return;
             }
             if (scanning_) {
                 // Recorded so stopScan knows what to stop and later scans do not start it again.
                 discoveringOn_ = adapter;
                 return;
             }
             // Stopped meanwhile: BlueZ keeps our discovery until we end it.
             call(bluez::methodCall(adapter, bluez::adapterInterface, QStringLiteral("StopDiscovery")),
                  [](const QDBusMessage&) {});
         });
}

void BlueZCentral::cancelDiscoveryRetry() {
    if (const auto retry = std::exchange(discoveryRetry_, std::nullopt)) loop_.cancel(*retry);
}

void BlueZCentral::stopScan() {
    cancelDiscoveryRetry();
    if (!scanning_) return;
    scanning_ = false;
    ++scanSession_;
    // Only a discovery known to run is stopped here; one whose start reply is still pending is
    // stopped from that reply.
    if (const auto adapter = std::exchange(discoveringOn_, std::nullopt)) {
        call(bluez::methodCall(*adapter, bluez::adapterInterface, QStringLiteral("StopDiscovery")),
             [](const QDBusMessage&) {});
    }
}

void BlueZCentral::maybeReportDiscovery(const QString& devicePath) {
    // Only a signal that arrived during our discovery: an older object keeps the signal of its
    // last sighting, which could pass the pairing rule long after the phone left.
    const auto* device = mirror_.properties(devicePath, bluez::deviceInterface);
    if (!device) return;
    const auto rssi = dbusValue<short>(device->value(QStringLiteral("RSSI")));
    if (!rssi) return;
    // Devices on another adapter, or without a wanted service, are not reported.
    if (objectPathOf(*device, QStringLiteral("Adapter")) != currentAdapter() || !advertisesAny(*device, scanServices_))
        return;
    auto peripheral = peripheralAt(devicePath);
    if (!peripheral) return;
    // The reading is copied into the task, so the delegate gets the value seen now.
    report([peripheral, rssi = int{*rssi}](BleCentralDelegate& d) { d.discovered(peripheral, rssi); });
}

}  // namespace Velmorand
