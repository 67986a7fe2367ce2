#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/linux/BlueZAgent.hpp"
#include "Platform/linux/BlueZHost.hpp"
#include "Platform/linux/BlueZObjectMirror.hpp"
#include "Platform/linux/BlueZTimeouts.hpp"
#include "Platform/linux/BluetoothAddress.hpp"

namespace Velmorand {

class BlueZPeripheral;

// The Bluetooth LE central on BlueZ, over D-Bus and without blocking: state, scans and the
// devices come from a mirror of BlueZ's objects; connections, GATT and bonding are calls on
// the device's objects (BlueZPeripheral). Every report reaches the delegate on a later turn
// of the loop.
//
// State: no org.bluez or no adapter is unsupported, a bus policy that keeps us out is
// unauthorized, an adapter without power is powered off. The adapter is the one of the
// device last retrieved (the paired phone's), else the first by object path.
class BlueZCentral final : public BleCentral, private BlueZObjectMirror::Listener, private BlueZHost {
public:
    // A discovery BlueZ refused (the adapter still starting, say) is asked for again after this.
    static constexpr VelmorandCore::Seconds discoveryRetryDelay{5};

    BlueZCentral(QDBusConnection bus, MainLoop& loop, SystemLog& log,
                 const BlueZTimeouts& timeouts = BlueZTimeouts::standard());
    ~BlueZCentral() override;
    BlueZCentral(const BlueZCentral&) = delete;
    BlueZCentral& operator=(const BlueZCentral&) = delete;

    // Linux asks no one before a program uses Bluetooth.
    bool authorizationDecided() const override { return true; }
    void start(BleCentralDelegate& delegate) override;
    BleCentralState state() const override { return state_; }
    // BlueZ is not on the system bus: bluetoothd is not running or not installed.
    bool serviceMissing() const override {
        return state_ == BleCentralState::unsupported && mirror_.status() == BlueZObjectMirror::Status::absent;
    }
    void scan(std::vector<VelmorandCore::Uuid> services) override;
    void stopScan() override;
    BlePeripheralHandle retrieve(const VelmorandCore::Uuid& id) override;
    void connect(const BlePeripheralHandle& peripheral) override;
    void cancelConnection(const BlePeripheralHandle& peripheral) override;

private:
    // What the peripherals use.
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> done) override;
    MainLoop& loop() override { return loop_; }
    BlueZAgent& agent() override { return agent_; }
    const BlueZObjectMirror& mirror() const override { return mirror_; }
    void log(const std::string& text) override;
    void report(std::function<void(BleCentralDelegate&)> call) override;
    std::optional<QString> findDevice(const BlueZDeviceId& id) const override;
    std::optional<BlueZDeviceId> idOf(const QString& devicePath) const override;

    // The mirror's reports.
    void mirrorReset() override;
    void interfacesAdded(const QString& path, const QStringList& interfaces) override;
    void interfacesRemoved(const QString& path, const BlueZObjectMirror::Interfaces& removed) override;
    void propertiesChanged(const QString& path, const QString& interface, const QVariantMap& changed) override;
    void deviceDisconnected(const QString& path, const QString& reason, const QString& message) override;

    std::optional<QString> currentAdapter() const;
    bool powered(const QString& adapter) const;
    BleCentralState computeState();
    // Takes in a change of BlueZ's state: ends links that cannot go on, then tells the delegate.
    void refreshState();
    void logOnce(bool& logged, const std::string& text);
    std::shared_ptr<BlueZPeripheral> peripheralAt(const QString& devicePath);
    // Drops the idle peripherals that only we hold: with address rotation every sighting would
    // otherwise stay, each costing a search on every change. One held by anyone stays, so a
    // device keeps one handle.
    void forgetUnheld();
    std::shared_ptr<BlueZPeripheral> owner(const QString& objectPath) const;
    void startDiscovery(const QString& adapter);
    void cancelDiscoveryRetry();
    void maybeReportDiscovery(const QString& devicePath);

    QDBusConnection bus_;
    MainLoop& loop_;
    SystemLog& log_;
    const BlueZTimeouts& timeouts_;
    QObject context_;  // D-Bus replies die with it
    BlueZAgent agent_;
    BleCentralDelegate* delegate_ = nullptr;
    BleCentralState state_ = BleCentralState::unknown;
    std::optional<BluetoothAddress> preferredAdapter_;
    std::vector<std::shared_ptr<BlueZPeripheral>> peripherals_;
    bool scanning_ = false;
    std::vector<VelmorandCore::Uuid> scanServices_;
    std::uint64_t scanSession_ = 0;
    std::optional<QString> discoveringOn_;  // the adapter our StartDiscovery runs on
    std::optional<TimerId> discoveryRetry_;
    bool loggedDiscoveryFailure_ = false;  // per scan: a retry every 5 s would flood the log
    bool loggedNoBlueZ_ = false;
    bool loggedNoAdapter_ = false;
    bool loggedLoadFailure_ = false;
    BlueZObjectMirror mirror_;  // after the members it reports to
    Lifetime lifetime_;         // reports posted after us are dropped
};

}  // namespace Velmorand
