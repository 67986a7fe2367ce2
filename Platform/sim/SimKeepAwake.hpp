#pragma once

#include <map>
#include <string>

#include "Platform/KeepAwake.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// The desktop's keep-awake in the simulated world: each hold and release is a line of the
// world's transcript; while `refuseHolds` is set, every hold fails.
class SimKeepAwake final : public KeepAwake {
public:
    explicit SimKeepAwake(SimWorld& world) : world_(world) {}

    KeepAwakeToken hold(std::string_view reason, std::function<void(bool taken)> taken) override;
    void release(KeepAwakeToken token) override;

    void refuseHolds(bool refuse) { refusing_ = refuse; }
    // Whether any hold keeps the display awake now.
    bool isHolding() const { return !held_.empty(); }

private:
    SimWorld& world_;
    bool refusing_ = false;
    std::uint64_t lastToken_ = 0;
    std::map<std::uint64_t, std::string> held_;  // token -> reason
    std::map<std::uint64_t, std::function<void(bool)>> unanswered_;
    Lifetime lifetime_;  // posted answers check it
};

}  // namespace Velmorand
