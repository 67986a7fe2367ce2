#include <cerrno>

#include "Platform/sim/SimWorld.hpp"
#include "platform/PlatformHarness.hpp"
#include "platform/PortWorld.hpp"

namespace Velmorand::test {

namespace {

class SimHarness final : public PlatformHarness {
public:
    Clock& clock() override { return world_.clock(); }
    MainLoop& loop() override { return world_.loop(); }
    RandomSource& random() override { return world_.random(); }
    FileStore& files() override { return world_.files(); }
    LoginItem& loginItem() override { return world_.loginItem(); }

    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }
    void runDue() override { world_.runDue(); }
    void stall(VelmorandCore::Seconds span) override { world_.stall(span); }

    std::unique_ptr<VelmorandCore::KeyValueStore> openStore() override { return world_.openKeyValueStore(); }
    std::vector<std::string> storeLog() const override {
        std::vector<std::string> lines;
        for (const auto& line : world_.transcript()) {
            const auto at = line.find(") log ");
            if (at != std::string::npos) lines.push_back(line.substr(at + 6));
        }
        return lines;
    }

    void breakStore() override { world_.failStoreWrites(SystemError::fromErrno(EISDIR)); }
    void mendStore() override { world_.failStoreWrites(std::nullopt); }
    void breakFile(std::string_view) override { world_.failFiles(SystemError::fromErrno(EISDIR)); }
    void breakLoginItem() override { world_.failLoginItem(SystemError::fromErrno(EISDIR)); }

private:
    SimWorld world_;
};

}  // namespace

std::unique_ptr<PlatformHarness> makeSimHarness() { return std::make_unique<SimHarness>(); }

std::string backendName(HarnessFactory factory) { return factory == &makeSimHarness ? "Sim" : "Linux"; }

}  // namespace Velmorand::test
