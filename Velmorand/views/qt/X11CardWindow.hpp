#pragma once

#include <functional>
#include <memory>

#include "Platform/CardWindow.hpp"
#include "Velmorand/views/qt/HeadsUpCardView.hpp"

namespace Velmorand {

// The heads-up card as a window of its own on an X11 desktop: frameless, above other windows,
// never taking the keyboard focus, so a press on its button acts at once while the user's
// window keeps the focus. Built on the first card and kept for the process.
class X11CardWindow final : public CardWindow {
public:
    // `highContrast` tells whether the desktop asks for high contrast; read at each showing.
    explicit X11CardWindow(std::function<bool()> highContrast);
    ~X11CardWindow() override;
    X11CardWindow(const X11CardWindow&) = delete;
    X11CardWindow& operator=(const X11CardWindow&) = delete;

    void show(const VelmorandCore::MacWarningCard& card) override;
    void hide() override;
    void announce(std::string_view text) override;
    int screenCount() const override;
    void setImHere(std::function<void()> pressed) override { imHere_ = std::move(pressed); }

    // The card's window once a card showed.
    HeadsUpCardView* view() const { return view_.get(); }

private:
    std::function<bool()> highContrast_;
    std::function<void()> imHere_;
    bool highContrastNow_ = false;
    std::unique_ptr<HeadsUpCardView> view_;
};

}  // namespace Velmorand
