/*
 * Builds the collapsible advanced section. A disclosure row folds a content widget holding an
 * optional signal section, the external-pause checkbox, the agent instructions, the last lock
 * outcome and two test buttons. `refresh` passes the disclosure state, the scanner link and the
 * last outcome through DeveloperToolsPresenter and pushes the result into the widgets. It runs
 * when the row opens or closes, and via ViewRefresh on changes to the preference, the outcome or
 * the link.
 */
#include "Velmorand/views/qt/DeveloperTools.hpp"

#include <QVBoxLayout>

#include "Velmorand/views/qt/AgentInstructions.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

DeveloperTools::DeveloperTools(AppModel& model, Ports ports, Hooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), hooks_(std::move(hooks)), refresh_(ports.loop, [this] { refresh(); }) {
    const auto texts = DeveloperToolsPresenter::texts();
    // Not in a box: the chart wants the page's full width.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    content_ = new QWidget(this);
    auto* content = new QVBoxLayout(content_);
    // The gap under the row is the content's own, so it unfolds with it.
    content->setContentsMargins(0, content->spacing(), 0, 0);
    // The row is given `content_` to fold and unfold, together with the reduce-motion port.
    disclosure_ = new DisclosureRow(texts.advanced, content_, model_.ports().reduceMotion, this);
    QFont bold = disclosure_->title()->font();
    bold.setBold(true);
    disclosure_->title()->setFont(bold);
    connect(disclosure_, &DisclosureRow::openChanged, this, [this] { refresh(); });
    column->addWidget(disclosure_);
    // The hook is optional and may return null, in which case nothing is added.
    if (hooks_.signalSection) {
        if (QWidget* section = hooks_.signalSection(content_)) content->addWidget(section);
    }

    allowExternalPause_ = new QCheckBox(buttonTitle(texts.allowOtherApps), content_);
    connect(allowExternalPause_, &QCheckBox::toggled, this,
            [this](bool on) { model_.preferences().setAllowExternalPause(on); });
    auto* pause = new QVBoxLayout;
    pause->setSpacing(4);
    pause->addWidget(allowExternalPause_);
    pause->addWidget(captionLabel(texts.allowOtherAppsHelp, content_));
    content->addLayout(pause);

    content->addWidget(new AgentInstructions(ports.loop, ports.clipboard, content_));

    // Starts empty. `refresh` fills it and hides it whenever the presenter gives no outcome.
    outcome_ = captionLabel("", content_);
    content->addWidget(outcome_);

    testLockCard_ = new QPushButton(buttonTitle(texts.testLockCard), content_);
    connect(testLockCard_, &QPushButton::clicked, this, [this] { model_.sendTestLockCard(); });
    content->addWidget(testLockCard_, 0, Qt::AlignLeft);
    auto* testHeadsUp = new QPushButton(buttonTitle(texts.testHeadsUpCard), content_);
    connect(testHeadsUp, &QPushButton::clicked, this, [this] {
        // Without its hook, the heads-up test button does nothing.
        if (hooks_.showTestCard) hooks_.showTestCard();
    });
    content->addWidget(testHeadsUp, 0, Qt::AlignLeft);
    column->addWidget(content_);

    refresh_.watch(model_.preferences().allowExternalPause());
    refresh_.watch(model_.lock().lastOutcome());
    refresh_.watch(model_.scanner().link());
    // The first refresh fills the widgets before any change arrives.
    refresh();
}

void DeveloperTools::refresh() {
    const auto state = DeveloperToolsPresenter::state(disclosure_->isOpen(), model_.scanner().link().value(),
                                                      model_.lock().lastOutcome().value());
    disclosure_->setAccessibleDescription(qtText(state.disclosure));
    {
        // Without the blocker, setChecked would emit toggled and write the preference back.
        const QSignalBlocker quiet(allowExternalPause_);  // showing the value is no change by the user
        allowExternalPause_->setChecked(model_.preferences().allowExternalPause().value());
    }
    outcome_->setText(qtText(state.outcome.value_or("")));
    outcome_->setVisible(state.outcome.has_value());
    // Whether the test lock card button is enabled comes from the presenter, which sees both the
    // link and the last outcome.
    testLockCard_->setEnabled(state.testLockCardEnabled);
}

}  // namespace Velmorand
