#pragma once

#include "Platform/CardWindow.hpp"
#include "Platform/SystemLog.hpp"

namespace Velmorand {

// Stands in for the heads-up card on this desktop until its window exists: the journal says when
// a card would show and when it goes, once each, not at every tick of its countdown.
class LoggedCardWindow final : public CardWindow {
public:
    explicit LoggedCardWindow(SystemLog& log) : log_(log) {}

    void show(const VelmorandCore::MacWarningCard&) override {
        if (showing_) return;
        showing_ = true;
        log_.info(logSubsystem, "card", "heads-up card shown");
    }
    void hide() override {
        if (!showing_) return;
        showing_ = false;
        log_.info(logSubsystem, "card", "heads-up card hidden");
    }

    void announce(std::string_view) override {}
    int screenCount() const override { return 0; }
    void setImHere(std::function<void()>) override {}

private:
    SystemLog& log_;
    bool showing_ = false;
};

}  // namespace Velmorand
