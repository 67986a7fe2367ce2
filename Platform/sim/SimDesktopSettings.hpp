#pragma once

#include <set>

#include "Platform/DesktopSettings.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// The simulated desktop's settings app: every panel it has opens, and each opening is a line of
// the transcript. It has every panel until the test takes one away.
class SimDesktopSettings final : public DesktopSettings {
public:
    explicit SimDesktopSettings(SimWorld& world) : world_(world) {}

    bool canOpen(DesktopPanel panel) override { return !missing_.contains(panel); }
    bool open(DesktopPanel panel) override;

    void setHasPanel(DesktopPanel panel, bool has);

private:
    SimWorld& world_;
    std::set<DesktopPanel> missing_;
};

}  // namespace Velmorand
