#include "Velmorand/views/qt/SoFarSection.hpp"

#include <QGridLayout>
#include <QVBoxLayout>

#include "Velmorand/views/SoFarSectionPresenter.hpp"
#include "Velmorand/views/qt/FigureLabel.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/SettingsRows.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

SoFarSection::SoFarSection(AppModel& model, MainLoop& loop, QWidget* parent)
    : QWidget(parent), model_(model), refresh_(loop, [this] { refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(" ", this);  // its header's text comes with the summary
    header_ = group->header();
    layout->addWidget(group);

    auto* figures = new QWidget;
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setVerticalSpacing(2);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i) * 2;
        auto& labels = rows_[i];
        labels.label = plainLabel("", figures);
        labels.note = captionLabel("", figures);
        labels.value = new FigureLabel(figures);
        labels.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(labels.label, row, 0);
        grid->addWidget(labels.value, row, 1, 2, 1);
        grid->addWidget(labels.note, row + 1, 0);
    }
    group->addRow(figures);
    privacyNote_ = captionLabel("");
    group->addRow(privacyNote_);

    refresh_.watch(model_.usage().summary());
    refresh();
}

void SoFarSection::refresh() {
    const auto content = SoFarSectionPresenter::content(model_.usage().summary().value());
    setVisible(content.has_value());
    if (!content) return;
    header_->setText(qtText(content->header));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& labels = rows_[i];
        const bool shown = i < content->rows.size();
        labels.label->setVisible(shown);
        labels.value->setVisible(shown);
        labels.note->setVisible(shown && content->rows[i].note);
        if (!shown) continue;
        const auto& row = content->rows[i];
        labels.label->setText(qtText(row.label));
        labels.value->setText(qtText(row.value));
        labels.note->setText(qtText(row.note.value_or("")));
    }
    privacyNote_->setText(qtText(content->privacyNote));
}

}  // namespace Velmorand
