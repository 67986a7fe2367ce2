#pragma once

#include <QDBusConnection>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/MainLoop.hpp"
#include "Platform/NetworkChanges.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/linux/KernelNetwork.hpp"
#include "Platform/linux/PrettyHostname.hpp"

class QSocketNotifier;

namespace Velmorand {

// The network from the kernel's own tables. The router is the default route with the lowest
// metric in an rtnetlink dump, its MAC the neighbour entry on that route's interface;
// /proc/net/route and /proc/net/arp stand in where rtnetlink gives no readable answer. Both
// are quick local reads, so a lookup reads on the main loop and only its answer waits for a
// later turn. Changes come from an rtnetlink socket watched on Qt's loop. The computer's name
// is hostname1's pretty name, else the host name.
class NetlinkNetworkInfo final : public NetworkInfo {
public:
    NetlinkNetworkInfo(MainLoop& loop, SystemLog& log, QDBusConnection systemBus,
                       std::unique_ptr<KernelNetwork> kernel = std::make_unique<LiveKernelNetwork>());
    ~NetlinkNetworkInfo() override;
    NetlinkNetworkInfo(const NetlinkNetworkInfo&) = delete;
    NetlinkNetworkInfo& operator=(const NetlinkNetworkInfo&) = delete;

    std::optional<std::string> routerIPv4() const override;
    void routerMAC(std::string_view ip, std::function<void(std::optional<std::string>)> done) override;
    VelmorandCore::Subscription subscribe(std::function<void()> handler) override;
    std::optional<std::string> computerName() const override;
    std::optional<std::string> localHostName() const override;

private:
    std::vector<DefaultRoute> defaultRoutes() const;
    std::optional<std::string> macOf(std::string_view ip) const;
    void watchChanges();
    void readChanges();
    // Says once why a table came from /proc: the reason stays until the machine changes.
    void fellBack(bool& told, std::string_view table, const Result<std::vector<NetlinkDatagram>>& dump) const;

    MainLoop& loop_;
    SystemLog& log_;
    std::unique_ptr<KernelNetwork> kernel_;
    PrettyHostname prettyName_;
    NetworkChangeNotices changes_;
    int changeSocket_ = -1;
    std::unique_ptr<QSocketNotifier> changeNotifier_;
    mutable bool toldRoutesFellBack_ = false;
    mutable bool toldNeighboursFellBack_ = false;
};

}  // namespace Velmorand
