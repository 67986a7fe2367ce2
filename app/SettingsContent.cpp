#include "app/SettingsContent.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "Velmorand/shell/PhoneStatus.hpp"
#include "Velmorand/shell/PhoneStatusLabel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

PhoneStatus statusOf(PhoneScanner& scanner) {
    using Link = PhoneScanner::Link;
    const Link link = scanner.link().value();
    const auto& name = scanner.phoneName().value();
    const auto tone = link == Link::connected                              ? PhoneStatus::Tone::ready
                      : link == Link::scanning || link == Link::connecting ? PhoneStatus::Tone::working
                      : link == Link::unknown                              ? PhoneStatus::Tone::idle
                                                                           : PhoneStatus::Tone::attention;
    return {.tone = tone,
            .text = PhoneStatus::linkLine(link, name ? *name : "iPhone"),
            .showsProgress = tone == PhoneStatus::Tone::working};
}

class StatusPlaceholder final : public QWidget {
public:
    StatusPlaceholder(AppModel& model, MainLoop& loop)
        : scanner_(model.scanner()), refresh_(loop, [this] { showStatus(); }) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        line_ = plainLabel("");
        layout->addWidget(line_);
        setMinimumWidth(420);
        refresh_.watch(scanner_.link());
        refresh_.watch(scanner_.phoneName());
        showStatus();
    }

private:
    void showStatus() {
        const auto label = PhoneStatusLabel::of(statusOf(scanner_));
        line_->setText(qtText(label.title));
        line_->setAccessibleName(qtText(label.accessibilityLabel));
    }

    PhoneScanner& scanner_;
    QLabel* line_;
    ViewRefresh refresh_;
};

}  // namespace

QWidget* makeSettingsContent(AppModel& model, MainLoop& loop) { return new StatusPlaceholder(model, loop); }

}  // namespace Velmorand
