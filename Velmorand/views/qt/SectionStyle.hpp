#pragma once

#include <QLabel>
#include <string_view>

namespace Velmorand {

// The few text styles the settings sections share, taken from the palette so they read on
// light and dark themes alike.

// The smaller font of captions and warnings.
QFont captionFont(QFont font);
// A section's title above its rows.
QLabel* sectionHeader(std::string_view text, QWidget* parent);
// Secondary text: wrapped, in the palette's secondary colour. Plain text.
QLabel* secondaryLabel(std::string_view text, QWidget* parent = nullptr);
// A line that explains the control above it: smaller, in the secondary colour. Plain text.
QLabel* captionLabel(std::string_view text, QWidget* parent = nullptr);
// A warning that needs the user: smaller, in orange, wrapped. Plain text.
QLabel* warningLabel(std::string_view text, QWidget* parent);
// The orange of warnings, lighter on a dark window so it keeps its contrast.
QColor warningColour(const QPalette& palette);
void showAsWarning(QLabel* label, bool warning);

}  // namespace Velmorand
