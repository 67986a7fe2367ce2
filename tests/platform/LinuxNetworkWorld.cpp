/*
 * Builds the Linux NetworkWorld: a NetlinkNetworkInfo fed by a FakeKernelNetwork that tests steer
 * for the router's address and the host name, plus a private D-Bus on which a Python mock of the
 * hostname service runs. setNames sets the kernel's host name directly and the given name through
 * a SetPrettyHostname call on the bus. When the private bus is unavailable, setNames returns that
 * reason and changes nothing.
 */
#include <QDBusConnection>
#include <chrono>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/NetlinkNetworkInfo.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "platform/FakeKernelNetwork.hpp"
#include "platform/LogLines.hpp"
#include "platform/NetworkWorld.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::Seconds;

class LinuxNetworkWorld final : public NetworkWorld {
public:
    LinuxNetworkWorld() {
        if (!bus_.unavailable()) {
            // The mock is started only when the bus came up.
            bus_.startProcess({"/usr/bin/python3", std::string(VELMORAND_FIXTURES) + "/hostname1_mock.py"},
                              hostnamed::service);
        }
        auto kernel = std::make_unique<FakeKernelNetwork>();
        // The raw pointer is taken before the unique_ptr moves into NetlinkNetworkInfo, which owns
        // the fake from then on.
        kernel_ = kernel.get();
        info_ = std::make_unique<NetlinkNetworkInfo>(loop_, log_, bus_.connect(), std::move(kernel));
    }

    NetworkInfo& info() override { return *info_; }
    void setRouter(const std::optional<std::string>& ip, const std::optional<std::string>& mac) override {
        kernel_->setRouter(ip, mac);
    }
    void announceChange() override { kernel_->announceChange(); }
    void runUntilChangesTaken() override {
        // Returns once the backend has taken the announced changes from the fake kernel, or when
        // runQtUntil gives up.
        runQtUntil([&] { return kernel_->changesTaken(); });
    }
    std::optional<std::string> setNames(const std::string& given, const std::string& host) override {
        if (bus_.unavailable()) return bus_.unavailable();
        kernel_->host = host;
        bus_.call(hostnamed::service, hostnamed::path, hostnamed::service, QStringLiteral("SetPrettyHostname"),
                  {QString::fromStdString(given), false});
        return std::nullopt;
    }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done); }
    void runFor(Seconds span) override { runQtFor(std::chrono::duration_cast<std::chrono::milliseconds>(span)); }

private:
    QtMainLoop loop_;
    LogLines log_;
    PrivateBus bus_;  // before the backend, which holds a connection to it
    FakeKernelNetwork* kernel_ = nullptr;
    std::unique_ptr<NetlinkNetworkInfo> info_;
};

}  // namespace

std::unique_ptr<NetworkWorld> makeLinuxNetworkWorld() { return std::make_unique<LinuxNetworkWorld>(); }

}  // namespace Velmorand::test
