#pragma once

#include <functional>
#include <string_view>

#include "VelmorandCore/link/MacWarningCard.hpp"

namespace Velmorand {

// The desktop's heads-up card: a small window that says a lock may come soon, with an
// "I'm here" button.
class CardWindow {
public:
    virtual ~CardWindow() = default;
    // Shows the card. A hidden card is placed anew on the screen under the pointer; one that
    // shows only changes what it says, where it stands.
    virtual void show(const VelmorandCore::MacWarningCard& card) = 0;
    virtual void hide() = 0;
    // Tells assistive technology, once per showing, that the card came up, in these words.
    virtual void announce(std::string_view text) = 0;
    // The screens attached now.
    virtual int screenCount() const = 0;
    // What the card's button does; its controller sets it.
    virtual void setImHere(std::function<void()> pressed) = 0;
};

}  // namespace Velmorand
