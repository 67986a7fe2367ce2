#include "Velmorand/views/qt/SoFarSection.hpp"

#include <QGridLayout>
#include <QVBoxLayout>

#include "Velmorand/views/SoFarSectionPresenter.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

SoFarSection::SoFarSection(AppModel& model, MainLoop& loop, QWidget* parent)
    : QWidget(parent), model_(model), refresh_(loop, [this] { refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    header_ = sectionHeader("", this);
    layout->addWidget(header_);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setVerticalSpacing(2);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i) * 2;
        auto& labels = rows_[i];
        labels.label = plainLabel("", this);
        labels.note = captionLabel("", this);
        labels.value = plainLabel("", this);
        labels.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(labels.label, row, 0);
        grid->addWidget(labels.value, row, 1, 2, 1);
        grid->addWidget(labels.note, row + 1, 0);
    }
    layout->addLayout(grid);
    privacyNote_ = captionLabel("", this);
    layout->addWidget(privacyNote_);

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
