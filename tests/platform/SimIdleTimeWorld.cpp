#include "Platform/sim/SimSessionLock.hpp"
#include "platform/IdleTimeWorld.hpp"
#include "platform/PortWorld.hpp"

namespace Velmorand::test {

namespace {

class SimIdleTimeWorld final : public IdleTimeWorld {
public:
    explicit SimIdleTimeWorld(bool desktopTells) {
        if (desktopTells) idle_.inputNow();
    }

    std::optional<std::string> unavailable() const override { return std::nullopt; }
    IdleTime& idleTime() override { return idle_; }
    bool settle() override {
        world_.runDue();
        return true;
    }
    void inputAgo(VelmorandCore::Seconds ago) override { idle_.inputAt(world_.clock().uptime() - ago); }
    void desktopForgets() override { idle_.forget(); }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }

private:
    SimWorld world_;
    SimIdleTime idle_{world_};
};

}  // namespace

std::unique_ptr<IdleTimeWorld> makeSimIdleTimeWorld(bool desktopTells) {
    return std::make_unique<SimIdleTimeWorld>(desktopTells);
}

}  // namespace Velmorand::test
