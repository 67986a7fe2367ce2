/*
 * Places the card's top-left corner so that the card sits in the top-right of the available area
 * of one screen: the one under the pointer, else the primary one, else the first.
 */
#include "Velmorand/link/HeadsUpCardPlacement.hpp"

#include <algorithm>

namespace Velmorand {

namespace {
constexpr int inset = 12;
}

CardPoint cardTopLeft(const std::vector<CardScreen>& screens, CardPoint pointer, int cardWidth, CardPoint current) {
    if (screens.empty()) return current;
    auto chosen = std::find_if(screens.begin(), screens.end(),
                               [pointer](const CardScreen& screen) { return screen.geometry.contains(pointer); });
    if (chosen == screens.end())
        chosen = std::find_if(screens.begin(), screens.end(), [](const CardScreen& screen) { return screen.primary; });
    if (chosen == screens.end()) chosen = screens.begin();
    const CardRect& area = chosen->available;
    // For example, with an area at x 0 and width 1440 and a card 320 wide, x is 0 + 1440 − 320 −
    // 12 = 1108, and y is the area's top plus 12.
    return {area.x + area.width - cardWidth - inset, area.y + inset};
}

}  // namespace Velmorand
