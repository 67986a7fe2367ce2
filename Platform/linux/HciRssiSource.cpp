/*
 * Reads the signal strength of a connected LE link without blocking the main loop. read() has
 * send() open a socket of its own, find the adapter and the link handle for the peripheral's id,
 * bind, set the filter and write the Read RSSI command. The request is then kept in pending_ under
 * a fresh id, with a socket notifier and a timeout timer. Whichever of receive() or the timer
 * reaches finish() first removes the entry, releases the socket and the timer, and then calls the
 * answer; the later one finds no entry and does nothing. named() turns error numbers into texts
 * while keeping each number as the code.
 */
#include "Platform/linux/HciRssiSource.hpp"

#include <endian.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "Platform/linux/HciRssiPackets.hpp"

namespace Velmorand {

namespace {

// The value a reply carries when the controller cannot measure the link; receive() answers it with
// ENODATA instead of a reading.
constexpr std::int8_t rssiUnknown = 127;
// Packets read at one wake-up; more wait for the next, so a flood cannot hold the loop.
constexpr int packetsPerWake = 32;

// Each kind of failure in words a user could act on; the error number stays the code.
SystemError named(const SystemError& error, std::string_view step, const BlueZDeviceId& link) {
    // Only the text changes. An unlisted error keeps the system's text and names the step, e.g. a
    // failed bind gives "cannot read the signal (bind): " followed by that text.
    switch (error.code) {
        case EPERM:
        case EACCES: return {error.code, "permission denied: the app may run in a sandbox without Bluetooth access"};
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
        case ESOCKTNOSUPPORT: return {error.code, std::string(HciRssiSource::noBluetoothText)};
        case ENODEV: return {error.code, "no Bluetooth adapter has the address " + link.adapter.text()};
        case ENETDOWN: return {error.code, "the Bluetooth adapter " + link.adapter.text() + " is switched off"};
        case ENOTCONN: return {error.code, "no LE link to " + link.device.text()};
        case ETIMEDOUT: return {error.code, "no answer to Read RSSI within a second"};
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case ENOBUFS: return {error.code, "the system has no room for another Bluetooth socket"};
        default: return {error.code, "cannot read the signal (" + std::string(step) + "): " + error.text};
    }
}

// The status is both the code and, as two uppercase hex digits, part of the text, so status 2
// reads "... status 0x02". The domain hciDomain keeps the code from being read as an error number.
SystemError controllerRefused(std::uint8_t status) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", status);
    return {status, std::string("the controller refused Read RSSI with status ") + code,
            std::string(HciRssiSource::hciDomain)};
}

// The kernel then passes only HCI event packets, only Command Complete events among them, and only
// those for the Read RSSI opcode, which is stored little-endian to match the packets.
Hci::Filter readRssiFilter() {
    Hci::Filter filter;
    filter.typeMask = 1u << Hci::eventPacket;
    filter.eventMask[0] = 1u << Hci::commandComplete;
    filter.opcode = htole16(Hci::readRssiOpcode);
    return filter;
}

}  // namespace

// One outstanding read. socket is -1 once closed, and release() frees the notifier, the socket and
// the timer together.
struct HciRssiSource::Pending {
    Answer answer;
    BlueZDeviceId link;
    int socket = -1;
    std::uint16_t handle = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::optional<TimerId> timer;
};

// kernel_ refers to the member linuxKernel_, which is declared before it in the class.
HciRssiSource::HciRssiSource(MainLoop& loop, SystemLog& log) : loop_(loop), log_(log), kernel_(linuxKernel_) {}

HciRssiSource::HciRssiSource(MainLoop& loop, SystemLog& log, Hci::Kernel& kernel)
    : loop_(loop), log_(log), kernel_(kernel) {}

// Pending reads are released, and their answers are never called.
HciRssiSource::~HciRssiSource() {
    for (auto& [id, request] : pending_) release(*request);
}

void HciRssiSource::read(const VelmorandCore::Uuid& peripheral, Answer answer) {
    auto request = std::make_unique<Pending>();
    request->answer = std::move(answer);
    // On failure any socket already opened is closed now. The error reaches the answer on a later
    // loop turn, and it is dropped if this source no longer exists by then.
    if (auto failed = send(peripheral, *request)) {
        release(*request);
        loop_.post(lifetime_.guard([answer = std::move(request->answer), error = *failed] { answer(error); }));
        return;
    }
    // Ids only grow, so a late callback for a finished read finds no entry and never another
    // read's.
    const auto id = ++lastId_;
    request->notifier = std::make_unique<QSocketNotifier>(request->socket, QSocketNotifier::Read);
    QObject::connect(request->notifier.get(), &QSocketNotifier::activated, [this, id] { receive(id); });
    // The link is copied into the callback because the timeout text names the device, and the
    // request is reached only through its id.
    request->timer = loop_.after(TimerClock::uptime, answerTimeLimit, [this, id, link = request->link] {
        finish(id, named(SystemError{ETIMEDOUT, {}}, "waiting", link));
    });
    pending_.emplace(id, std::move(request));
}

// The steps depend on each other in order: the adapter id is needed for the link list and the
// bind, and the handle for the command. The filter is set before the write, so the completion is
// already let through when it arrives. On a failure request.socket may already be open, and the
// caller's release() closes it.
Failure HciRssiSource::send(const VelmorandCore::Uuid& peripheral, Pending& request) {
    const auto id = BlueZDeviceId::fromUuid(peripheral);
    if (!id) return SystemError{EINVAL, "not a Bluetooth device id of this computer: " + peripheral.text()};
    request.link = *id;
    // Only the three "no Bluetooth support" errors give noBluetoothText in named(), so only they
    // reach noteNoBluetooth().
    auto failed = [&](const SystemError& error, std::string_view step) -> Failure {
        auto reason = named(error, step, *id);
        if (reason.text == noBluetoothText) noteNoBluetooth();
        return reason;
    };
    const auto socket = kernel_.openSocket();
    if (!socket) return failed(socket.error(), "socket");
    request.socket = socket.value();
    const auto device = findAdapter(request.socket, id->adapter);
    if (!device) return failed(device.error(), "adapter list");
    const auto handle = findLink(request.socket, device.value(), id->device);
    if (!handle) return failed(handle.error(), "link list");
    request.handle = handle.value();
    if (auto error = kernel_.bind(request.socket, device.value())) return failed(*error, "bind");
    if (auto error = kernel_.setFilter(request.socket, readRssiFilter())) return failed(*error, "filter");
    if (auto error = kernel_.write(request.socket, Hci::readRssiCommand(request.handle))) {
        return failed(*error, "write");
    }
    return std::nullopt;
}

Result<std::uint16_t> HciRssiSource::findAdapter(int socket, const BluetoothAddress& address) {
    Hci::DeviceListRequest list;
    if (auto failed = kernel_.deviceList(socket, list)) return *failed;
    // The count is capped at the array's room, so a larger count the kernel reports never reads
    // past the array.
    for (std::uint16_t i = 0; i < std::min(list.count, Hci::DeviceListRequest::room); ++i) {
        Hci::DeviceInfo info;
        info.id = list.devices[i].id;
        if (kernel_.deviceInfo(socket, info)) continue;  // gone since the list was taken
        // The result is the adapter's device id, which is used to bind the socket. ENODEV follows
        // if no adapter has the address.
        if (Hci::fromKernel(info.address) == address) return info.id;
    }
    return SystemError{ENODEV, {}};
}

Result<std::uint16_t> HciRssiSource::findLink(int socket, std::uint16_t device, const BluetoothAddress& address) {
    Hci::ConnectionListRequest list;
    list.device = device;
    if (auto failed = kernel_.connectionList(socket, list)) return *failed;
    for (std::uint16_t i = 0; i < std::min(list.count, Hci::ConnectionListRequest::room); ++i) {
        const auto& link = list.connections[i];
        // Only LE links count. A classic link to the same address is skipped and ends in ENOTCONN.
        if (link.type == Hci::leLink && Hci::fromKernel(link.address) == address) return link.handle;
    }
    return SystemError{ENOTCONN, {}};
}

// Once, not per read: the phone scanner logs each read's reason itself.
void HciRssiSource::noteNoBluetooth() {
    // The flag is set after the check, so the first report is logged and later ones are not.
    if (!toldNoBluetooth_) log_.info(logSubsystem, "bluetooth", noBluetoothText);
    toldNoBluetooth_ = true;
}

void HciRssiSource::receive(std::uint64_t id) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    const auto& request = *found->second;
    std::array<std::uint8_t, 260> buffer{};  // the largest event with its type byte
    // The loop stops after packetsPerWake packets; unread ones wake the notifier again.
    for (int i = 0; i < packetsPerWake; ++i) {
        const auto got = kernel_.read(request.socket, buffer);
        if (!got) {
            if (got.error().code == EAGAIN || got.error().code == EINTR) return;  // the rest comes later
            return finish(id, named(got.error(), "read", request.link));
        }
        // A read of zero bytes is answered as EPIPE, a broken connection.
        if (got.value() == 0) return finish(id, named(SystemError::fromErrno(EPIPE), "read", request.link));
        // Other commands' completions and other links' readings pass the filter too.
        const auto reply = Hci::parseReadRssiComplete(std::span(buffer.data(), got.value()));
        // A reply that carries no handle is taken as this read's; one with another handle is
        // skipped.
        if (!reply || (reply->handle && *reply->handle != request.handle)) continue;
        if (reply->status != 0) return finish(id, controllerRefused(reply->status));
        if (reply->rssi == rssiUnknown) {
            return finish(id, SystemError{ENODATA, "the controller cannot tell the link's signal strength"});
        }
        // A status of 0 with rssi -60 answers -60.
        return finish(id, static_cast<int>(reply->rssi));
    }
}

void HciRssiSource::finish(std::uint64_t id, Result<int> reading) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    // The entry is moved out and erased before the answer runs, so an answer that starts a new
    // read or ends this source does not touch it.
    const auto request = std::move(found->second);
    pending_.erase(found);
    release(*request);
    request->answer(std::move(reading));  // last: the answer may end this source
}

// The socket is set to -1 and the timer is reset, so a second call neither closes nor cancels
// anything twice.
void HciRssiSource::release(Pending& request) {
    request.notifier.reset();  // before its socket closes
    if (request.socket >= 0) kernel_.close(request.socket);
    request.socket = -1;
    if (request.timer) loop_.cancel(*request.timer);
    request.timer.reset();
}

}  // namespace Velmorand
