/*
 * Passes each HCI call to the real kernel and turns a failing return into the errno it left.
 * Sockets are opened non-blocking and close-on-exec, binding joins a device on the raw channel,
 * and the filter and list requests pass the kernel structures unchanged, so their layouts must
 * match the kernel's.
 */
#include "Platform/linux/HciKernel.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Velmorand::Hci {

namespace {

// A negative return is a failure and reads errno at once, before another call can change it; any
// other value is success.
Failure outcome(int returned) {
    if (returned < 0) return SystemError::fromErrno(errno);
    return std::nullopt;
}

}  // namespace

Result<int> LinuxKernel::openSocket() {
    // Non-blocking, so read() reports EAGAIN instead of waiting when no packet is queued.
    const int socket = ::socket(AF_BLUETOOTH, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocolHci);
    if (socket < 0) return SystemError::fromErrno(errno);
    return socket;
}

void LinuxKernel::close(int socket) { ::close(socket); }

Failure LinuxKernel::bind(int socket, std::uint16_t device) {
    const SocketAddress address{AF_BLUETOOTH, device, rawChannel};
    return outcome(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

Failure LinuxKernel::setFilter(int socket, const Filter& filter) {
    return outcome(::setsockopt(socket, socketLevel, filterOption, &filter, sizeof filter));
}

Failure LinuxKernel::deviceList(int socket, DeviceListRequest& request) {
    return outcome(::ioctl(socket, getDeviceList, &request));
}

Failure LinuxKernel::deviceInfo(int socket, DeviceInfo& info) { return outcome(::ioctl(socket, getDeviceInfo, &info)); }

Failure LinuxKernel::connectionList(int socket, ConnectionListRequest& request) {
    return outcome(::ioctl(socket, getConnectionList, &request));
}

Failure LinuxKernel::write(int socket, std::span<const std::uint8_t> packet) {
    const auto written = ::write(socket, packet.data(), packet.size());
    if (written < 0) return SystemError::fromErrno(errno);
    // A packet must go out whole; a partial write is reported as EIO.
    if (static_cast<std::size_t>(written) != packet.size()) return SystemError::fromErrno(EIO);
    return std::nullopt;
}

Result<std::size_t> LinuxKernel::read(int socket, std::span<std::uint8_t> buffer) {
    // On this socket one read returns one packet, and the count is its size.
    const auto got = ::read(socket, buffer.data(), buffer.size());
    if (got < 0) return SystemError::fromErrno(errno);
    return static_cast<std::size_t>(got);
}

}  // namespace Velmorand::Hci
