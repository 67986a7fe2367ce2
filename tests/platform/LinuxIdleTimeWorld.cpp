#include <chrono>

#include "Platform/linux/LinuxClock.hpp"
#include "Platform/linux/LinuxIdleTime.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "platform/IdleTimeFakes.hpp"
#include "platform/IdleTimeWorld.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

// A session without X11 whose private bus, playing both buses, has GNOME's idle monitor when
// the desktop tells the idle time, and nothing else.
class LinuxIdleTimeWorld final : public IdleTimeWorld {
public:
    explicit LinuxIdleTimeWorld(bool desktopTells) {
        if (desktopTells) {
            mutter_.emplace(bus_);
            if (!bus_.unavailable()) mutter_->answer(0);
        }
        if (!bus_.unavailable()) idle_.emplace(loop_, clock_, log_, bus_.connect(), bus_.connect(), std::nullopt);
    }

    std::optional<std::string> unavailable() const override { return bus_.unavailable(); }
    IdleTime& idleTime() override { return *idle_; }
    bool settle() override {
        return runUntil([&] { return idle_->source().has_value(); });
    }
    void inputAgo(VelmorandCore::Seconds ago) override {
        mutter_->answer(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ago).count()));
    }
    void desktopForgets() override { mutter_->stop(); }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done, std::chrono::seconds(10)); }

private:
    PrivateBus bus_;  // first: the fake and the backend use it
    std::optional<FakeMutterIdleMonitor> mutter_;
    LinuxClock clock_;
    QtMainLoop loop_;
    LogLines log_;
    std::optional<LinuxIdleTime> idle_;
};

}  // namespace

std::unique_ptr<IdleTimeWorld> makeLinuxIdleTimeWorld(bool desktopTells) {
    return std::make_unique<LinuxIdleTimeWorld>(desktopTells);
}

}  // namespace Velmorand::test
