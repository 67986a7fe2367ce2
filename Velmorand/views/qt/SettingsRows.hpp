#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <string_view>

#include "Velmorand/views/qt/SectionStyle.hpp"

namespace Velmorand {

// One group of the settings page: an optional header over a rounded box of rows, as GNOME's
// and KDE's settings pages draw them. The box takes the palette's base colour, so it follows
// a dark theme.
class SettingsGroup : public QWidget {
public:
    explicit SettingsGroup(std::string_view header = {}, QWidget* parent = nullptr);

    QLabel* header() const { return header_; }
    void addRow(QWidget* row);

private:
    QLabel* header_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

// A row that keeps a widget (a button) at its own size on the leading side.
QWidget* leadingRow(QWidget* widget, QWidget* parent = nullptr);

// A switch with its title on the left and the box on the right; the box is named after the
// title for screen readers.
class SwitchRow : public QWidget {
public:
    explicit SwitchRow(std::string_view title, QWidget* parent = nullptr);

    QCheckBox* box() const { return box_; }
    // Shows the value without telling the row's listeners.
    void setOn(bool on);

private:
    QCheckBox* box_;
};

}  // namespace Velmorand
