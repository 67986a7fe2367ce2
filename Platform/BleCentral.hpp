#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Result.hpp"
#include "VelmorandCore/link/AttCode.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Uuid.hpp"

namespace Velmorand {

// A Bluetooth operation fails with a `SystemError`: the attribute protocol's own codes (a refused
// read, a write answered by the phone's system) are told apart from the stack's other errors by
// the domain "att"; the stack's own errors carry its error name as the domain.
inline constexpr std::string_view attDomain = "att";

inline SystemError attError(int code, std::string text = {}) { return {code, std::move(text), std::string(attDomain)}; }
inline SystemError attError(VelmorandCore::AttCode code, std::string text = {}) {
    return attError(static_cast<int>(code), std::move(text));
}
inline bool isAttError(const SystemError& error) { return error.domain == attDomain; }

// The central's state. Its numbers stay as they are: the diagnostics record states by them.
enum class BleCentralState : std::uint8_t { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

// One write with response; its answer carries the same id.
struct BleWriteId {
    std::uint64_t value = 0;
    bool operator==(const BleWriteId&) const = default;
};

struct BleService {
    VelmorandCore::Uuid uuid;
    bool operator==(const BleService&) const = default;
};

struct BleCharacteristic {
    VelmorandCore::Uuid service;
    VelmorandCore::Uuid uuid;
    bool operator==(const BleCharacteristic&) const = default;
};

// One remote device. The central hands out one object per device, so two handles are the same
// phone exactly when they point to the same object. `id` stays the same for a bonded phone
// across restarts of the app.
class BlePeripheral {
public:
    virtual ~BlePeripheral() = default;

    virtual VelmorandCore::Uuid id() const = 0;
    virtual std::optional<std::string> name() const = 0;
    virtual bool isConnected() const = 0;
    // The services found by the last discovery.
    virtual std::vector<BleService> services() const = 0;

    virtual void discoverServices(std::vector<VelmorandCore::Uuid> uuids) = 0;
    virtual void discoverCharacteristics(const BleService& service, std::vector<VelmorandCore::Uuid> uuids) = 0;
    virtual void read(const BleCharacteristic& characteristic) = 0;
    virtual void setNotify(const BleCharacteristic& characteristic, bool on) = 0;
    // A write with response; its answer arrives through `BleCentralDelegate::wroteValue`.
    virtual BleWriteId write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) = 0;
    // The largest value a write without response may carry.
    virtual std::size_t maxWriteLength() const = 0;
};

using BlePeripheralHandle = std::shared_ptr<BlePeripheral>;

// What the central reports, each posted to the main loop. An error is absent on success.
class BleCentralDelegate {
public:
    virtual ~BleCentralDelegate() = default;

    virtual void stateUpdated() = 0;
    virtual void discovered(const BlePeripheralHandle& peripheral, int rssi) = 0;
    virtual void connected(const BlePeripheralHandle& peripheral) = 0;
    virtual void failedToConnect(const BlePeripheralHandle& peripheral, Failure error) = 0;
    virtual void disconnected(const BlePeripheralHandle& peripheral, Failure error) = 0;
    virtual void nameUpdated(const BlePeripheralHandle& peripheral) = 0;
    // Services the phone removed or changed; discovery must run again.
    virtual void servicesChanged(const BlePeripheralHandle& peripheral, std::vector<BleService> invalidated) = 0;
    virtual void discoveredServices(const BlePeripheralHandle& peripheral, Failure error) = 0;
    virtual void discoveredCharacteristics(const BlePeripheralHandle& peripheral, const BleService& service,
                                           std::vector<BleCharacteristic> characteristics, Failure error) = 0;
    virtual void wroteValue(const BlePeripheralHandle& peripheral, const BleCharacteristic& characteristic,
                            BleWriteId write, Failure error) = 0;
    // A read's answer or a notification.
    virtual void valueUpdated(const BlePeripheralHandle& peripheral, const BleCharacteristic& characteristic,
                              std::vector<std::uint8_t> value, Failure error) = 0;
};

// The computer's Bluetooth LE central.
class BleCentral {
public:
    virtual ~BleCentral() = default;

    // The user has answered whether the app may use Bluetooth.
    virtual bool authorizationDecided() const = 0;
    // Starts the central; `stateUpdated` follows, now and on every change.
    virtual void start(BleCentralDelegate& delegate) = 0;
    virtual BleCentralState state() const = 0;
    // Unsupported because the system's Bluetooth service is not running, which the user can
    // mend, rather than because the computer has no Bluetooth.
    virtual bool serviceMissing() const = 0;
    virtual void scan(std::vector<VelmorandCore::Uuid> services) = 0;
    virtual void stopScan() = 0;
    // The known device with this id; none when the system does not know it.
    virtual BlePeripheralHandle retrieve(const VelmorandCore::Uuid& id) = 0;
    // Without a time limit: a device out of reach connects when it comes back.
    virtual void connect(const BlePeripheralHandle& peripheral) = 0;
    virtual void cancelConnection(const BlePeripheralHandle& peripheral) = 0;
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::BleCentralState> {
    using State = Velmorand::BleCentralState;
    static constexpr TextCase<State> cases[] = {
        {State::unknown, "unknown"},           {State::resetting, "resetting"},    {State::unsupported, "unsupported"},
        {State::unauthorized, "unauthorized"}, {State::poweredOff, "powered off"}, {State::poweredOn, "powered on"},
    };
};
