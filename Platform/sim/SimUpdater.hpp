#pragma once

#include <optional>
#include <vector>

#include "Platform/Updater.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// An updater the test scripts: it records each check it is asked for and reports only what
// the test tells it to, each event posted to the loop. It is busy from a check until the test
// finishes that cycle, or while the test says so.
class SimUpdater final : public Updater {
public:
    explicit SimUpdater(SimWorld& world) : world_(world) {}

    void setEvents(Events events) override { events_ = std::move(events); }
    bool busy() const override { return running_.has_value() || busyOutside_; }
    void check(CheckKind kind) override;

    const std::vector<CheckKind>& checks() const { return checks_; }
    // The framework is at work of its own, which the app did not ask for.
    void setBusy(bool busy) { busyOutside_ = busy; }
    void find(Item item);
    void finish(CheckKind kind, std::optional<Error> error = std::nullopt);
    // A build readied for installing; running its install action is recorded and counted.
    void ready(Item item);
    int installs() const { return installs_; }

private:
    SimWorld& world_;
    Events events_;
    std::optional<CheckKind> running_;
    bool busyOutside_ = false;
    std::vector<CheckKind> checks_;
    int installs_ = 0;
};

}  // namespace Velmorand
