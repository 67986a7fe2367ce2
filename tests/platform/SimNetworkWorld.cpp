#include "Platform/sim/SimNetworkInfo.hpp"
#include "platform/NetworkWorld.hpp"
#include "platform/PortWorld.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::Seconds;

class SimNetworkWorld final : public NetworkWorld {
public:
    NetworkInfo& info() override { return info_; }
    void setRouter(const std::optional<std::string>& ip, const std::optional<std::string>& mac) override {
        info_.setRouter(ip, mac);
    }
    void announceChange() override { info_.changeNetwork(); }
    void runUntilChangesTaken() override { world_.runDue(); }
    std::optional<std::string> setNames(const std::string& given, const std::string& host) override {
        info_.setComputerName(given);
        info_.setHostName(host);
        return std::nullopt;
    }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }
    void runFor(Seconds span) override { world_.runFor(span); }

private:
    SimWorld world_;
    SimNetworkInfo info_{world_};
};

}  // namespace

std::unique_ptr<NetworkWorld> makeSimNetworkWorld() { return std::make_unique<SimNetworkWorld>(); }

}  // namespace Velmorand::test
