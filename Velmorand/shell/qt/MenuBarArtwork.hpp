#pragma once

#include <QIcon>
#include <QImage>
#include <array>
#include <map>
#include <utility>

#include "Velmorand/shell/MenuBarImage.hpp"
#include "VelmorandCore/link/MenuBarGlyph.hpp"

namespace Velmorand {

// Draws the tray icon's images: each glyph from its icon resource, named as the core names the
// glyph's image, and each frame of a fade by mixing the images under it. Tray hosts neither
// tint nor pick one fixed size, so the glyphs carry their own colours and the icon holds a
// pixmap for each common tray size.
class MenuBarArtwork {
public:
    static constexpr std::array<int, 6> sizes{16, 22, 24, 32, 48, 64};

    // The glyph at size × size pixels; transparent when its resource is missing.
    QImage glyph(VelmorandCore::MenuBarGlyph glyph, int size);
    // The image at size × size pixels: a frame draws what it fades from at 1 − mix, then its
    // glyph over it at mix.
    QImage draw(const MenuBarImage& image, int size);
    QIcon icon(const MenuBarImage& image);

private:
    // A fade redraws both glyphs some 25 times, so each is rendered once per size.
    std::map<std::pair<VelmorandCore::MenuBarGlyph, int>, QImage> glyphs_;
};

}  // namespace Velmorand
