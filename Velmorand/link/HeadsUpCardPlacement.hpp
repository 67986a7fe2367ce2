#pragma once

#include <vector>

namespace Velmorand {

// Desktop coordinates in pixels, y growing down, as the window system gives them.
struct CardPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CardPoint&) const = default;
};

struct CardRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(CardPoint point) const {
        return point.x >= x && point.y >= y && point.x - x < width && point.y - y < height;
    }
};

struct CardScreen {
    CardRect geometry;
    CardRect available;  // without panels and docks
    bool primary = false;
};

// Where the card's top-left corner goes so that its top-right corner sits 12 px in from the
// top-right of the available area of the screen under the pointer, else of the primary screen,
// else of the first. With no screen the card stays at `current`.
CardPoint cardTopLeft(const std::vector<CardScreen>& screens, CardPoint pointer, int cardWidth, CardPoint current);

}  // namespace Velmorand
