/*
 * Provides the settings page's building blocks. A group is an optional bold header over a styled
 * box whose vertical layout holds the rows. A helper pins a widget to a row's leading edge. A
 * switch row pairs a wrapping title with a checkbox whose label is its buddy.
 */
#include "Velmorand/views/qt/SettingsRows.hpp"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

SettingsGroup::SettingsGroup(std::string_view header, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.empty()) {
        header_ = plainLabel(header, this);
        QFont bold = header_->font();
        bold.setBold(true);
        header_->setFont(bold);
        header_->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(header_);
    }
    auto* box = new QFrame(this);
    // The style sheet's selector matches only this object name, so frames placed among the rows
    // keep their own look.
    box->setObjectName(QStringLiteral("settingsBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral(
        "QFrame#settingsBox { background-color: palette(base); border: 1px solid palette(mid); border-radius: 8px; }"));
    rows_ = new QVBoxLayout(box);
    rows_->setContentsMargins(14, 12, 14, 12);
    rows_->setSpacing(12);
    layout->addWidget(box);
}

void SettingsGroup::addRow(QWidget* row) {
    // Reparenting to the box lets callers make rows with no parent and add them later.
    row->setParent(rows_->parentWidget());
    rows_->addWidget(row);
}

QWidget* leadingRow(QWidget* widget, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setParent(row);
    layout->addWidget(widget);
    // The stretch after the widget takes all spare width, so a button keeps its size hint instead
    // of spanning the row.
    layout->addStretch(1);
    return row;
}

SwitchRow::SwitchRow(std::string_view title, QWidget* parent) : QWidget(parent), box_(new QCheckBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = plainLabel(title, this);
    label->setWordWrap(true);
    label->setBuddy(box_);
    box_->setAccessibleName(qtText(title));
    layout->addWidget(label, 1);
    layout->addWidget(box_, 0, Qt::AlignVCenter);
}

void SwitchRow::setOn(bool on) {
    // Blocking toggled keeps a refresh from the model from writing the same value straight back
    // through the row's handlers.
    const QSignalBlocker quiet(box_);
    box_->setChecked(on);
}

}  // namespace Velmorand
