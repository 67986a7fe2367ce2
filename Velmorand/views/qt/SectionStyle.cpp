/*
 * Builds the settings page's shared label styles in layers: a secondary label is a plain label
 * that wraps and takes the placeholder-text colour, a caption shrinks that font, and a warning
 * recolours a caption. Every colour comes from the label's palette, so each style follows the
 * current theme.
 */
#include "Velmorand/views/qt/SectionStyle.hpp"

#include <QPalette>

#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

QFont captionFont(QFont font) {
    // Scales the size rather than setting it, so a 10-point font becomes 9 points and captions
    // stay in proportion to whatever size the user chose.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QLabel* sectionHeader(std::string_view text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* secondaryLabel(std::string_view text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* captionLabel(std::string_view text, QWidget* parent) {
    auto* label = secondaryLabel(text, parent);
    label->setFont(captionFont(label->font()));
    return label;
}

QLabel* warningLabel(std::string_view text, QWidget* parent) {
    auto* label = captionLabel(text, parent);
    showAsWarning(label, true);
    return label;
}

QColor warningColour(const QPalette& palette) {
    // QColor lightness runs from 0 to 255, so a window below 128 is dark and gets the brighter
    // orange; a light window gets the deeper one.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(0xff, 0xa3, 0x48) : QColor(0xc6, 0x46, 0x00);
}

// The label's own window text becomes the orange; a secondary line uses the placeholder role.
void showAsWarning(QLabel* label, bool warning) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, warningColour(palette));
    label->setPalette(palette);
    label->setForegroundRole(warning ? QPalette::WindowText : QPalette::PlaceholderText);
}

}  // namespace Velmorand
