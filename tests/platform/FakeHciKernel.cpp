/*
 * Implements Hci::Kernel over Unix socket pairs. openSocket gives the caller one end of a
 * sequenced-packet pair and keeps the other end for the controller. write records each command and
 * writes the controller's answers into the kept end, where read picks them up. Adapter and link
 * queries are answered from the scripted adapters. Every call except close and deviceInfo first
 * checks failures for an error number to return. close and the destructor release both ends of
 * each pair.
 */
#include "platform/FakeHciKernel.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Velmorand::test {

namespace {

SystemError error(int code) { return SystemError::fromErrno(code); }

// A listed call fails every time it is made, because its entry is never removed. A call that is
// not listed gives no failure.
Failure scripted(const std::map<FakeHciKernel::Call, int>& failures, FakeHciKernel::Call call) {
    const auto found = failures.find(call);
    if (found == failures.end()) return std::nullopt;
    return error(found->second);
}

}  // namespace

FakeHciKernel::~FakeHciKernel() {
    for (const auto& [reader, controller] : controllerEnds_) {
        ::close(reader);
        ::close(controller);
    }
}

Result<int> FakeHciKernel::openSocket() {
    // A scripted failure opens nothing and does not add to openedSockets.
    if (auto failed = scripted(failures, Call::open)) return *failed;
    int ends[2];
    // Sequenced packets keep each answer as one packet. Non-blocking mode makes a read with
    // nothing queued fail at once with EAGAIN instead of waiting.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return error(errno);
    controllerEnds_[ends[0]] = ends[1];
    ++openedSockets;
    return ends[0];
}

void FakeHciKernel::close(int socket) {
    const auto found = controllerEnds_.find(socket);
    // Unknown sockets, including ones already closed, are ignored.
    if (found == controllerEnds_.end()) return;
    ::close(found->first);
    ::close(found->second);
    controllerEnds_.erase(found);
}

Failure FakeHciKernel::bind(int, std::uint16_t device) {
    if (auto failed = scripted(failures, Call::bind)) return failed;
    // The socket itself is not checked; only the device id must match a scripted adapter, or the
    // call fails with ENODEV.
    if (std::none_of(adapters.begin(), adapters.end(), [&](const auto& a) { return a.id == device; })) {
        return error(ENODEV);
    }
    boundDevices.push_back(device);
    return std::nullopt;
}

Failure FakeHciKernel::setFilter(int, const Hci::Filter& newFilter) {
    if (auto failed = scripted(failures, Call::setFilter)) return failed;
    filter = newFilter;
    return std::nullopt;
}

Failure FakeHciKernel::deviceList(int, Hci::DeviceListRequest& request) {
    if (auto failed = scripted(failures, Call::deviceList)) return failed;
    // A request for zero entries fails with EINVAL. Otherwise the count is clamped: asking for 1
    // entry with 2 adapters reports only the first and sets count to 1.
    if (request.count == 0) return error(EINVAL);
    const auto count = std::min<std::size_t>(request.count, adapters.size());
    for (std::size_t i = 0; i < count; ++i) request.devices[i] = {adapters[i].id, 0};
    request.count = static_cast<std::uint16_t>(count);
    return std::nullopt;
}

Failure FakeHciKernel::deviceInfo(int, Hci::DeviceInfo& info) {
    // deviceInfo takes no scripted failure. An id that matches no adapter fails with ENODEV.
    for (const auto& adapter : adapters) {
        if (adapter.id != info.id) continue;
        Hci::toKernel(adapter.address, info.address);
        return std::nullopt;
    }
    return error(ENODEV);
}

Failure FakeHciKernel::connectionList(int, Hci::ConnectionListRequest& request) {
    if (auto failed = scripted(failures, Call::connectionList)) return failed;
    for (const auto& adapter : adapters) {
        if (adapter.id != request.device) continue;
        // Clamped the same way as deviceList, but a count of zero gives an empty list instead of
        // an error.
        const auto count = std::min<std::size_t>(request.count, adapter.links.size());
        for (std::size_t i = 0; i < count; ++i) {
            auto& entry = request.connections[i];
            entry.handle = adapter.links[i].handle;
            entry.type = adapter.links[i].type;
            Hci::toKernel(adapter.links[i].address, entry.address);
        }
        request.count = static_cast<std::uint16_t>(count);
        return std::nullopt;
    }
    return error(ENODEV);
}

Failure FakeHciKernel::write(int socket, std::span<const std::uint8_t> packet) {
    const auto found = controllerEnds_.find(socket);
    // An unknown socket fails with EBADF before any scripted write failure is checked.
    if (found == controllerEnds_.end()) return error(EBADF);
    if (auto failed = scripted(failures, Call::write)) return failed;
    // The command is recorded even when there is no controller or its answer cannot be written.
    commands.emplace_back(packet.begin(), packet.end());
    if (!controller) return std::nullopt;
    for (const auto& answer : controller(commands.back())) {
        // Each answer goes into the controller's end and arrives as one packet on the caller's
        // end. The first answer that cannot be written stops the rest.
        if (::write(found->second, answer.data(), answer.size()) < 0) return error(errno);
    }
    return std::nullopt;
}

Result<std::size_t> FakeHciKernel::read(int socket, std::span<std::uint8_t> buffer) {
    if (auto failed = scripted(failures, Call::read)) return *failed;
    // Reads straight from the caller's end. With nothing queued, the non-blocking socket makes
    // this an EAGAIN error.
    const auto got = ::read(socket, buffer.data(), buffer.size());
    if (got < 0) return error(errno);
    return static_cast<std::size_t>(got);
}

}  // namespace Velmorand::test
