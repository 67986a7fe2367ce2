#include "Velmorand/views/qt/TrustedNetworkRow.hpp"

#include <QHBoxLayout>
#include <QPushButton>

#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

TrustedNetworkRow::TrustedNetworkRow(MainLoop& loop, TrustedNetworkRowModel model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), refresh_(loop, [this] { refresh(); }) {
    const auto face = model_.face();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch_ = new SwitchRow(face.toggleTitle, this);
    caption_ = captionLabel(face.caption, this);
    layout->addWidget(switch_);
    layout->addWidget(caption_);
    list_ = new QVBoxLayout;
    list_->setSpacing(6);
    layout->addLayout(list_);
    QObject::connect(switch_->box(), &QCheckBox::toggled, this, [this](bool on) { model_.setCurrentTrusted(on); });
    model_.watch(refresh_);
    refresh();
}

void TrustedNetworkRow::refresh() {
    const auto face = model_.face();
    // With no router known and nothing trusted there is nothing to show, not even a gap.
    setVisible(face.currentTrusted.has_value() || !face.others.empty());
    switch_->setVisible(face.currentTrusted.has_value());
    caption_->setVisible(face.currentTrusted.has_value());
    switch_->setOn(face.currentTrusted.value_or(false));
    if (face.others == shownList_) return;
    for (auto* row : listedRows_) delete row;
    listedRows_.clear();
    for (const auto& listed : face.others) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto* text = plainLabel(listed.text, row);
        text->setForegroundRole(QPalette::PlaceholderText);
        rowLayout->addWidget(text, 1);
        auto* forget = new QPushButton(buttonTitle(face.forgetTitle), row);
        QObject::connect(forget, &QPushButton::clicked, this,
                         [this, network = listed.network] { model_.forget(network); });
        rowLayout->addWidget(forget);
        list_->addWidget(row);
        listedRows_.push_back(row);
    }
    shownList_ = face.others;
}

}  // namespace Velmorand
