#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "VelmorandCore/link/MacWrite.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

class SimCentral;

// A phone in virtual time, as the computer's central sees it: it advertises while in range,
// answers the pairing read, decodes every frame written to it into the world's transcript and
// answers each write after a latency. The test scripts its behaviour and moves it about.
class SimPhone final : public BlePeripheral, public std::enable_shared_from_this<SimPhone> {
public:
    // How the phone answers the pairing read.
    enum class Pairing { accepted, refused, late };

    struct WriteAnswer {
        bool answered = true;
        Failure error;
    };

    struct Script {
        std::string name = "Phone";
        int rssi = -60;
        Failure rssiFailure;  // each signal read of the link fails with it
        // The presence characteristic's first value: a hello, or empty.
        std::vector<std::uint8_t> presenceValue{0x01, 11, 0};
        Pairing pairing = Pairing::accepted;
        // When the read's answer (a refusal with ATT 5, or the late value) arrives.
        VelmorandCore::Seconds pairingDelay{0.1};
        std::size_t maxWriteLength = 182;
        VelmorandCore::Seconds writeLatency{0.05};
        bool answersWrites = true;
        Failure writeError;  // each write is answered with it
        bool hasWriteCharacteristic = true;
        // When set, decides each write's answer in place of `answersWrites` and `writeError`.
        std::function<WriteAnswer()> answerEach;
    };

    SimPhone(SimCentral& central, VelmorandCore::Uuid id, Script script);

    Script script;

    void setRssi(int rssi) { script.rssi = rssi; }
    void leaveRange();
    void returnToRange();
    bool inRange() const { return inRange_; }
    // Sends a value on the presence characteristic, when subscribed and connected.
    void notify(std::vector<std::uint8_t> value);
    // The phone's app changed its services; the central must discover them again.
    void changeServices();
    // Every value written to it, decoded; a value no decoder takes is left out.
    const std::vector<VelmorandCore::MacWrite>& received() const { return received_; }

    VelmorandCore::Uuid id() const override { return id_; }
    std::optional<std::string> name() const override { return script.name; }
    bool isConnected() const override { return connected_; }
    std::vector<BleService> services() const override { return services_; }
    void discoverServices(std::vector<VelmorandCore::Uuid> uuids) override;
    void discoverCharacteristics(const BleService& service, std::vector<VelmorandCore::Uuid> uuids) override;
    void read(const BleCharacteristic& characteristic) override;
    void setNotify(const BleCharacteristic& characteristic, bool on) override;
    BleWriteId write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) override;
    std::size_t maxWriteLength() const override { return script.maxWriteLength; }

private:
    friend class SimCentral;

    // Runs `what` after `delay` unless the connection it belongs to has ended by then.
    void onThisConnection(VelmorandCore::Seconds delay, std::function<void(SimPhone&)> what);

    SimCentral& central_;
    VelmorandCore::Uuid id_;
    bool inRange_ = true;
    bool connected_ = false;
    bool notifying_ = false;
    std::uint64_t connection_ = 0;  // numbers the connections, so a late answer of an old one is lost
    std::uint64_t lastWrite_ = 0;
    std::vector<BleService> services_;
    std::vector<VelmorandCore::MacWrite> received_;
};

}  // namespace Velmorand
