#include "Velmorand/views/qt/NeedsYouSection.hpp"

#include <QVBoxLayout>

#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

using Fix = NeedsYouSectionPresenter::Fix;

NeedsYouSection::NeedsYouSection(AppModel& model, Ports ports, Environment environment, QWidget* parent)
    : QWidget(parent), model_(model), ports_(ports), environment_(std::move(environment)), refresh_(ports.loop, [this] {
          refresh();
      }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (auto& slot : slots_) {
        slot.box = new QWidget(this);
        auto* box = new QVBoxLayout(slot.box);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        slot.text = warningLabel("", slot.box);
        box->addWidget(slot.text);
        slot.button = new QPushButton(slot.box);
        connect(slot.button, &QPushButton::clicked, this, [this, &slot] { fix(slot.fix); });
        box->addWidget(slot.button, 0, Qt::AlignLeft);
        layout->addWidget(slot.box);
    }

    refresh_.watch(model_.scanner().phoneHello());
    refresh_.watch(model_.lock().lastLockFailed());
    refresh_.watch(model_.lock().pause());
    refresh_.watch(model_.lock().isHeldByNetwork());
    refresh_.watch(model_.lock().passwordSetting());
    refresh_.watch(model_.learning().notWatching());
    refresh_.watch(ports_.desktop.answers());
    refresh();
}

void NeedsYouSection::refresh() {
    const auto warnings = NeedsYouSectionPresenter::warnings({
        .phoneHello = model_.scanner().phoneHello().value(),
        .lastLockFailed = model_.lock().lastLockFailed().value(),
        .isPaused = model_.lock().pause().value().isPaused || model_.lock().isHeldByNetwork().value(),
        .passwordSetting = model_.lock().passwordSetting().value(),
        .notWatching = model_.learning().notWatching().value().has_value(),
        .gnome = environment_.gnome,
        .canOpenLockScreenSettings = ports_.desktop.canOpen(DesktopPanel::screenLock),
    });
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.box->setVisible(i < warnings.size());
        if (i >= warnings.size()) continue;
        slot.fix = warnings[i].fix;
        slot.text->setText(qtText(warnings[i].text));
        slot.button->setText(buttonTitle(warnings[i].button));
        slot.button->setVisible(warnings[i].fix != Fix::none);
    }
    setVisible(!warnings.empty());
}

void NeedsYouSection::fix(Fix fix) {
    switch (fix) {
        case Fix::none: break;
        case Fix::openLockScreenSettings: ports_.desktop.open(DesktopPanel::screenLock); break;
        case Fix::startWatchingHere: model_.learning().setWatchLevelFromNote(); break;
    }
}

}  // namespace Velmorand
