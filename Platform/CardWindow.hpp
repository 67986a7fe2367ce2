#pragma once

#include "VelmorandCore/link/MacWarningCard.hpp"

namespace Velmorand {

// The desktop's heads-up card: a small window that says a lock may come soon. Its "I'm here"
// button belongs to the view, which calls the card's controller.
class CardWindow {
public:
    virtual ~CardWindow() = default;
    // Shows the card, or updates the one showing.
    virtual void show(const VelmorandCore::MacWarningCard& card) = 0;
    virtual void hide() = 0;
};

}  // namespace Velmorand
