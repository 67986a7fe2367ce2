#pragma once

#include <memory>

#include "VelmorandCore/link/MenuBarGlyph.hpp"

namespace Velmorand {

// What the tray draws, as a value: one glyph, or a frame of a cross-fade that draws the image
// it fades from at 1 − mix and the new glyph over it at mix. A fade that starts before the last
// one ended fades from the frame on show, so the image under a frame may be a frame itself.
class MenuBarImage {
public:
    explicit MenuBarImage(VelmorandCore::MenuBarGlyph glyph) : glyph_(glyph) {}
    static MenuBarImage fading(MenuBarImage from, VelmorandCore::MenuBarGlyph to, double mix);

    VelmorandCore::MenuBarGlyph glyph() const { return glyph_; }  // the one on top
    const MenuBarImage* under() const { return under_.get(); }    // none for a still image
    double mix() const { return mix_; }                           // the top glyph's opacity

    bool operator==(const MenuBarImage& other) const;

private:
    VelmorandCore::MenuBarGlyph glyph_;
    std::shared_ptr<const MenuBarImage> under_;
    double mix_ = 1;
};

}  // namespace Velmorand
