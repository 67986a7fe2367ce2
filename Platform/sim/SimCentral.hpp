#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/RssiSource.hpp"
#include "Platform/sim/SimPhone.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// The computer's Bluetooth central in a SimWorld, with the phones around it. Every report goes
// to the delegate on a later turn of the loop. A sleep of the computer drops every link.
class SimCentral final : public BleCentral, public RssiSource {
public:
    static constexpr VelmorandCore::Seconds connectLatency{0.1};

    explicit SimCentral(SimWorld& world);
    SimCentral(const SimCentral&) = delete;
    SimCentral& operator=(const SimCentral&) = delete;

    // A phone in range, known to the system under its id from now on.
    std::shared_ptr<SimPhone> addPhone(VelmorandCore::Uuid id, SimPhone::Script script = {});
    // `serviceMissing`: unsupported because the system's Bluetooth service is not running.
    void setState(BleCentralState state, bool serviceMissing = false);
    void setAuthorizationDecided(bool decided) { authorizationDecided_ = decided; }
    bool isScanning() const { return scanning_; }

    bool authorizationDecided() const override { return authorizationDecided_; }
    void start(BleCentralDelegate& delegate) override;
    BleCentralState state() const override { return state_; }
    bool serviceMissing() const override { return serviceMissing_; }
    void scan(std::vector<VelmorandCore::Uuid> services) override;
    void stopScan() override;
    BlePeripheralHandle retrieve(const VelmorandCore::Uuid& id) override;
    void connect(const BlePeripheralHandle& peripheral) override;
    void cancelConnection(const BlePeripheralHandle& peripheral) override;

    void read(const VelmorandCore::Uuid& peripheral, Answer answer) override;

private:
    friend class SimPhone;

    SimWorld& world() { return world_; }
    void report(std::function<void(BleCentralDelegate&)> call);
    void cameInRange(SimPhone& phone);
    void leftRange(SimPhone& phone);
    void tryConnect(const std::shared_ptr<SimPhone>& phone);
    void drop(SimPhone& phone, Failure error);

    SimWorld& world_;
    BleCentralDelegate* delegate_ = nullptr;
    BleCentralState state_ = BleCentralState::poweredOn;
    bool serviceMissing_ = false;
    bool authorizationDecided_ = true;
    bool scanning_ = false;
    std::vector<std::shared_ptr<SimPhone>> phones_;
    std::set<SimPhone*> pending_;
    VelmorandCore::Subscription wakes_;
};

}  // namespace Velmorand
