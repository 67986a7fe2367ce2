#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/RssiSource.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/linux/BluetoothAddress.hpp"
#include "Platform/linux/HciKernel.hpp"

namespace Velmorand {

// The signal of a connected LE link as its controller measures it: HCI Read RSSI on a raw HCI
// socket bound to the adapter, which needs no privileges. Peripherals are named by the BlueZ
// central's ids (adapter and device address). Each read has a socket of its own, so reads that
// overlap never take each other's answers.
class HciRssiSource final : public RssiSource {
public:
    static constexpr VelmorandCore::Seconds answerTimeLimit{1};
    static constexpr std::string_view noBluetoothText = "this computer's kernel has no Bluetooth support";
    static constexpr std::string_view hciDomain = "hci";

    HciRssiSource(MainLoop& loop, SystemLog& log);
    HciRssiSource(MainLoop& loop, SystemLog& log, Hci::Kernel& kernel);
    ~HciRssiSource() override;
    HciRssiSource(const HciRssiSource&) = delete;
    HciRssiSource& operator=(const HciRssiSource&) = delete;

    // Errors: a controller's refusal in the domain "hci" with its status; ENODATA when the
    // controller cannot tell; ETIMEDOUT without an answer in time; ENODEV without the adapter;
    // ENOTCONN without an LE link to the device; EAFNOSUPPORT without Bluetooth in the kernel;
    // EPERM or EACCES when the system refuses the socket. Each text names the reason; none is
    // logged here.
    void read(const VelmorandCore::Uuid& peripheral, Answer answer) override;

private:
    struct Pending;

    Failure send(const VelmorandCore::Uuid& peripheral, Pending& request);
    Result<std::uint16_t> findAdapter(int socket, const BluetoothAddress& address);
    Result<std::uint16_t> findLink(int socket, std::uint16_t device, const BluetoothAddress& address);
    void noteNoBluetooth();
    void receive(std::uint64_t id);
    void finish(std::uint64_t id, Result<int> reading);
    void release(Pending& request);

    MainLoop& loop_;
    SystemLog& log_;
    Hci::LinuxKernel linuxKernel_;
    Hci::Kernel& kernel_;
    bool toldNoBluetooth_ = false;
    std::uint64_t lastId_ = 0;
    std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
    Lifetime lifetime_;  // errors posted after us are dropped
};

}  // namespace Velmorand
