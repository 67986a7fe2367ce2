#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    void announce(std::string_view text) override { announcements_.emplace_back(text); }
    int screenCount() const override { return screens_; }
    void setImHere(std::function<void()> pressed) override { imHere_ = std::move(pressed); }

    // The card on the screen now, if any.
    const std::optional<VelmorandCore::MacWarningCard>& showing() const { return showing_; }
    const std::vector<std::string>& announcements() const { return announcements_; }
    void setScreenCount(int screens) { screens_ = screens; }
    // The user presses the card's button.
    void press() {
        if (imHere_) imHere_();
    }

private:
    SimWorld& world_;
    std::optional<VelmorandCore::MacWarningCard> showing_;
    std::vector<std::string> announcements_;
    int screens_ = 1;
    std::function<void()> imHere_;
};

}  // namespace Velmorand
