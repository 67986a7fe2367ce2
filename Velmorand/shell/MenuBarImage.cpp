/*
 * Builds cross-fade frames that share the image under them, and compares images by value through
 * the whole chain of frames.
 */
#include "Velmorand/shell/MenuBarImage.hpp"

#include <utility>

namespace Velmorand {

MenuBarImage MenuBarImage::fading(MenuBarImage from, VelmorandCore::MenuBarGlyph to, double mix) {
    MenuBarImage frame(to);
    frame.under_ = std::make_shared<const MenuBarImage>(std::move(from));
    frame.mix_ = mix;
    return frame;
}

// Two still images are equal when their glyphs match, since both keep mix 1.
bool MenuBarImage::operator==(const MenuBarImage& other) const {
    if (glyph_ != other.glyph_ || mix_ != other.mix_) return false;
    if (!under_ || !other.under_) return !under_ && !other.under_;
    return *under_ == *other.under_;
}

}  // namespace Velmorand
