#pragma once

#include <optional>

#include "Platform/CardWindow.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// The heads-up card in the simulated world: each show and hide is a line of the world's
// transcript.
class SimCardWindow final : public CardWindow {
public:
    explicit SimCardWindow(SimWorld& world) : world_(world) {}

    void show(const VelmorandCore::MacWarningCard& card) override;
    void hide() override;

    // The card on the screen now, if any.
    const std::optional<VelmorandCore::MacWarningCard>& showing() const { return showing_; }

private:
    SimWorld& world_;
    std::optional<VelmorandCore::MacWarningCard> showing_;
};

}  // namespace Velmorand
