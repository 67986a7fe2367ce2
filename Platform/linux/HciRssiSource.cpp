#include "Platform/linux/HciRssiSource.hpp"

#include <endian.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "Platform/linux/HciRssiPackets.hpp"

namespace Velmorand {

namespace {

constexpr std::int8_t rssiUnknown = 127;
// Packets read at one wake-up; more wait for the next, so a flood cannot hold the loop.
constexpr int packetsPerWake = 32;

SystemError controllerRefused(std::uint8_t status) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", status);
    return {status, std::string("the controller refused Read RSSI with status ") + code,
            std::string(HciRssiSource::hciDomain)};
}

Hci::Filter readRssiFilter() {
    Hci::Filter filter;
    filter.typeMask = 1u << Hci::eventPacket;
    filter.eventMask[0] = 1u << Hci::commandComplete;
    filter.opcode = htole16(Hci::readRssiOpcode);
    return filter;
}

}  // namespace

struct HciRssiSource::Pending {
    Answer answer;
    int socket = -1;
    std::uint16_t handle = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::optional<TimerId> timer;
};

HciRssiSource::HciRssiSource(MainLoop& loop, SystemLog& log) : loop_(loop), log_(log), kernel_(linuxKernel_) {}

HciRssiSource::HciRssiSource(MainLoop& loop, SystemLog& log, Hci::Kernel& kernel)
    : loop_(loop), log_(log), kernel_(kernel) {}

HciRssiSource::~HciRssiSource() {
    for (auto& [id, request] : pending_) release(*request);
}

void HciRssiSource::read(const VelmorandCore::Uuid& peripheral, Answer answer) {
    auto request = std::make_unique<Pending>();
    request->answer = std::move(answer);
    if (auto failed = send(peripheral, *request)) {
        release(*request);
        loop_.post(lifetime_.guard([answer = std::move(request->answer), error = *failed] { answer(error); }));
        return;
    }
    const auto id = ++lastId_;
    request->notifier = std::make_unique<QSocketNotifier>(request->socket, QSocketNotifier::Read);
    QObject::connect(request->notifier.get(), &QSocketNotifier::activated, [this, id] { receive(id); });
    request->timer = loop_.after(TimerClock::uptime, answerTimeLimit, [this, id] {
        finish(id, SystemError{ETIMEDOUT, "no answer to Read RSSI within a second"});
    });
    pending_.emplace(id, std::move(request));
}

Failure HciRssiSource::send(const VelmorandCore::Uuid& peripheral, Pending& request) {
    const auto id = BlueZDeviceId::fromUuid(peripheral);
    if (!id) return SystemError{EINVAL, "not a Bluetooth device id of this computer: " + peripheral.text()};
    const auto socket = kernel_.openSocket();
    if (!socket) return socket.error().code == EAFNOSUPPORT ? noBluetooth() : socket.error();
    request.socket = socket.value();
    const auto device = findAdapter(request.socket, id->adapter);
    if (!device) return device.error();
    const auto handle = findLink(request.socket, device.value(), id->device);
    if (!handle) return handle.error();
    request.handle = handle.value();
    if (auto failed = kernel_.bind(request.socket, device.value())) return failed;
    if (auto failed = kernel_.setFilter(request.socket, readRssiFilter())) return failed;
    return kernel_.write(request.socket, Hci::readRssiCommand(request.handle));
}

Result<std::uint16_t> HciRssiSource::findAdapter(int socket, const BluetoothAddress& address) {
    Hci::DeviceListRequest list;
    if (auto failed = kernel_.deviceList(socket, list)) return *failed;
    for (std::uint16_t i = 0; i < std::min(list.count, Hci::DeviceListRequest::room); ++i) {
        Hci::DeviceInfo info;
        info.id = list.devices[i].id;
        if (kernel_.deviceInfo(socket, info)) continue;  // gone since the list was taken
        if (Hci::fromKernel(info.address) == address) return info.id;
    }
    return SystemError{ENODEV, "no Bluetooth adapter has the address " + address.text()};
}

Result<std::uint16_t> HciRssiSource::findLink(int socket, std::uint16_t device, const BluetoothAddress& address) {
    Hci::ConnectionListRequest list;
    list.device = device;
    if (auto failed = kernel_.connectionList(socket, list)) return *failed;
    for (std::uint16_t i = 0; i < std::min(list.count, Hci::ConnectionListRequest::room); ++i) {
        const auto& link = list.connections[i];
        if (link.type == Hci::leLink && Hci::fromKernel(link.address) == address) return link.handle;
    }
    return SystemError{ENOTCONN, "no LE link to " + address.text()};
}

SystemError HciRssiSource::noBluetooth() {
    if (!toldNoBluetooth_) log_.info(logSubsystem, "bluetooth", noBluetoothText);
    toldNoBluetooth_ = true;
    return {EAFNOSUPPORT, std::string(noBluetoothText)};
}

void HciRssiSource::receive(std::uint64_t id) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    const auto& request = *found->second;
    std::array<std::uint8_t, 260> buffer{};  // the largest event with its type byte
    for (int i = 0; i < packetsPerWake; ++i) {
        const auto got = kernel_.read(request.socket, buffer);
        if (!got) {
            if (got.error().code == EAGAIN || got.error().code == EINTR) return;  // the rest comes later
            return finish(id, got.error());
        }
        if (got.value() == 0) return finish(id, SystemError::fromErrno(EPIPE));
        // Other commands' completions and other links' readings pass the filter too.
        const auto reply = Hci::parseReadRssiComplete(std::span(buffer.data(), got.value()));
        if (!reply || (reply->handle && *reply->handle != request.handle)) continue;
        if (reply->status != 0) return finish(id, controllerRefused(reply->status));
        if (reply->rssi == rssiUnknown) {
            return finish(id, SystemError{ENODATA, "the controller cannot tell the link's signal strength"});
        }
        return finish(id, static_cast<int>(reply->rssi));
    }
}

void HciRssiSource::finish(std::uint64_t id, Result<int> reading) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    const auto request = std::move(found->second);
    pending_.erase(found);
    release(*request);
    request->answer(std::move(reading));  // last: the answer may end this source
}

void HciRssiSource::release(Pending& request) {
    request.notifier.reset();  // before its socket closes
    if (request.socket >= 0) kernel_.close(request.socket);
    request.socket = -1;
    if (request.timer) loop_.cancel(*request.timer);
    request.timer.reset();
}

}  // namespace Velmorand
