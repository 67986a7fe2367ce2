/*
 * Answers network questions from the kernel through a KernelNetwork backend. Each router or MAC
 * lookup reads the tables afresh: an rtnetlink dump first, and /proc/net text when the dump fails
 * or cannot be parsed. The pure readers of NetworkTables then pick the default route and the
 * neighbour entry. A routerMAC answer is posted to the main loop rather than handed to `done`
 * directly. A netlink change socket, opened in the constructor and watched by a QSocketNotifier,
 * turns whatever arrives on it into change notices for subscribers.
 */
#include "Platform/linux/NetlinkNetworkInfo.hpp"

#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <utility>

namespace Velmorand {

namespace {

// Enough for any burst; the notifier fires again while more wait.
constexpr int mostReadsPerWakeUp = 1024;

}  // namespace

NetlinkNetworkInfo::NetlinkNetworkInfo(MainLoop& loop, SystemLog& log, QDBusConnection systemBus,
                                       std::unique_ptr<KernelNetwork> kernel)
    : loop_(loop), log_(log), kernel_(std::move(kernel)), prettyName_(std::move(systemBus), log), changes_(loop) {
    // If the socket cannot be opened, this is only logged: changeSocket_ stays -1 and no notifier
    // exists, so subscribers simply get no notices.
    watchChanges();
}

NetlinkNetworkInfo::~NetlinkNetworkInfo() {
    // The notifier is dropped before its descriptor is closed, so it never watches a closed
    // socket.
    changeNotifier_.reset();
    if (changeSocket_ >= 0) ::close(changeSocket_);
}

std::optional<std::string> NetlinkNetworkInfo::routerIPv4() const {
    const auto route = preferredRoute(defaultRoutes());
    if (!route) return std::nullopt;
    return route->gateway;
}

void NetlinkNetworkInfo::routerMAC(std::string_view ip, std::function<void(std::optional<std::string>)> done) {
    // Text that is not dotted IPv4 is not looked up at all, but `done` is still called with
    // nullopt through the loop.
    auto mac = isDottedIPv4(ip) ? macOf(ip) : std::nullopt;
    loop_.post([done = std::move(done), mac = std::move(mac)] { done(mac); });
}

VelmorandCore::Subscription NetlinkNetworkInfo::subscribe(std::function<void()> handler) {
    return changes_.subscribe(std::move(handler));
}

std::optional<std::string> NetlinkNetworkInfo::computerName() const {
    // An empty pretty name counts as unset, so the kernel's host name is used instead.
    if (!prettyName_.value().empty()) return prettyName_.value();
    return kernel_->hostName();
}

std::optional<std::string> NetlinkNetworkInfo::localHostName() const { return kernel_->hostName(); }

std::vector<DefaultRoute> NetlinkNetworkInfo::defaultRoutes() const {
    const auto dump = kernel_->dump(RTM_GETROUTE);
    if (dump) {
        // A failed dump and a dump that reads but does not parse both fall through to
        // /proc/net/route.
        if (auto routes = defaultRoutesFromDump(dump.value())) return std::move(*routes);
    }
    fellBack(toldRoutesFellBack_, "route", dump);
    const auto text = kernel_->readProcNet("route");
    if (!text) return {};
    return defaultRoutesFromProc(text.value());
}

std::optional<std::string> NetlinkNetworkInfo::macOf(std::string_view ip) const {
    // The interface of the best route through this router; any, when none goes through it now.
    std::vector<DefaultRoute> through;
    std::ranges::copy_if(defaultRoutes(), std::back_inserter(through),
                         [&](const DefaultRoute& route) { return route.gateway == ip; });
    const auto route = preferredRoute(through);

    // One table may come from rtnetlink and the other from /proc, which name the interface
    // differently; a route's interface that cannot be named either way is gone, and so is its router.
    const auto dump = kernel_->dump(RTM_GETNEIGH);
    if (dump) {
        if (const auto neighbours = neighboursFromDump(dump.value())) {
            // A route from /proc has only a name, so the name is turned into an index to match
            // rtnetlink's neighbours. With no route through this router, the index stays empty and
            // any interface matches.
            auto index = route ? route->interfaceIndex : std::nullopt;
            if (route && !index && !route->interfaceName.empty()) {
                index = kernel_->interfaceIndex(route->interfaceName);
                if (!index) return std::nullopt;
            }
            return resolvedMAC(*neighbours, ip, index);
        }
    }
    fellBack(toldNeighboursFellBack_, "arp", dump);
    const auto text = kernel_->readProcNet("arp");
    if (!text) return std::nullopt;
    // This is the mirror case: a route from rtnetlink has only an index, which must be named to
    // match /proc/net/arp's Device column.
    auto name = route ? route->interfaceName : std::string();
    if (route && name.empty() && route->interfaceIndex) {
        const auto named = kernel_->interfaceName(*route->interfaceIndex);
        if (!named) return std::nullopt;
        name = *named;
    }
    return resolvedMACFromProc(text.value(), ip, name);
}

void NetlinkNetworkInfo::fellBack(bool& told, std::string_view table,
                                  const Result<std::vector<NetlinkDatagram>>& dump) const {
    // The flag is set on the first call and its old value tested, so each table logs its fall-back
    // once per object.
    if (std::exchange(told, true)) return;
    // When the dump itself succeeded, the failure lay in parsing its bytes.
    const std::string why = dump ? "its answer could not be read" : dump.error().text;
    log_.info(logSubsystem, "network",
              "rtnetlink gave no table (" + why + "); /proc/net/" + std::string(table) + " stands in.");
}

void NetlinkNetworkInfo::watchChanges() {
    const auto socket = kernel_->openChangeSocket();
    if (!socket) {
        log_.info(logSubsystem, "network", "Network changes are not watched: " + socket.error().text + ".");
        return;
    }
    changeSocket_ = socket.value();
    changeNotifier_ = std::make_unique<QSocketNotifier>(changeSocket_, QSocketNotifier::Read);
    QObject::connect(changeNotifier_.get(), &QSocketNotifier::activated, [this] { readChanges(); });
}

void NetlinkNetworkInfo::readChanges() {
    // What changed is not looked at: every message, and every lost one, is a change.
    bool changed = false;
    std::array<char, 8192> message;
    // The cap bounds one wake-up, for example during a flood of route changes; unread messages
    // make the notifier fire again.
    for (int reads = 0; reads < mostReadsPerWakeUp; ++reads) {
        const auto count = ::recv(changeSocket_, message.data(), message.size(), MSG_DONTWAIT);
        // Any read, even of zero bytes, counts as a change.
        if (count >= 0 || errno == ENOBUFS) {
            changed = true;  // ENOBUFS: the socket's buffer overflowed and changes were lost
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            log_.info(logSubsystem, "network",
                      "Network changes are no longer watched: " + SystemError::fromErrno(errno).text + ".");
            // Disabling keeps the notifier from firing again and again on an error that would
            // repeat; the socket stays open until destruction.
            changeNotifier_->setEnabled(false);
        }
        break;
    }
    // One notice is sent per wake-up, however many messages were read.
    if (changed) changes_.changed();
}

}  // namespace Velmorand
