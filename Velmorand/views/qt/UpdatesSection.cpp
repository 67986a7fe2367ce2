#include "Velmorand/views/qt/UpdatesSection.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Velmorand/views/qt/SecondaryText.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/SettingsRows.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

using Control = UpdatesSectionPresenter::Control;

namespace {

// A row of its own for a layout, so the group can hold it and the section can hide it whole.
QWidget* rowOf(QLayout* layout) {
    auto* row = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    row->setLayout(layout);
    return row;
}

}  // namespace

UpdatesSection::UpdatesSection(AppModel& model, Ports ports, About about, QWidget* parent)
    : QWidget(parent), model_(model), ports_(ports), about_(std::move(about)), refresh_(ports.loop, [this] {
          refresh();
      }) {
    const auto texts = UpdatesSectionPresenter::texts();
    UpdateController& updates = model_.updates();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(texts.header, this);
    layout->addWidget(group);

    auto* version = new QHBoxLayout;
    version->addWidget(plainLabel(texts.versionLabel));
    version->addStretch();
    version->addWidget(plainLabel(UpdatesSectionPresenter::versionText(about_.version, about_.build)));
    group->addRow(rowOf(version));

    ready_ = captionLabel("");
    group->addRow(ready_);
    auto* readyButton = new QPushButton(buttonTitle(texts.openDownloadPage));
    connect(readyButton, &QPushButton::clicked, this, [&updates] { updates.install(); });
    readyRow_ = leadingRow(readyButton);
    group->addRow(readyRow_);

    auto* status = new QHBoxLayout;
    controlButton_ = new QPushButton;
    connect(controlButton_, &QPushButton::clicked, this, [this, &updates] {
        if (control_ == Control::downloadButton)
            updates.install();
        else
            updates.primaryAction();
    });
    status->addWidget(controlButton_);
    progress_ = new QProgressBar;
    progress_->setRange(0, 0);  // busy, with no end known
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(80);
    status->addWidget(progress_);
    status->addStretch();
    status_ = captionLabel("");
    status_->setWordWrap(false);
    status->addWidget(status_);
    statusRow_ = rowOf(status);
    group->addRow(statusRow_);

    retryHint_ = captionLabel("");
    group->addRow(retryHint_);

    automaticChecks_ = new QCheckBox(buttonTitle(texts.automaticChecks));
    connect(automaticChecks_, &QCheckBox::toggled, this, [&updates](bool on) { updates.setAutomaticChecks(on); });
    group->addRow(automaticChecks_);

    auto* licenses = new QPushButton(buttonTitle(texts.licenses));
    makeLinkButton(*licenses);
    licenses->setFont(captionFont(licenses->font()));
    connect(licenses, &QPushButton::clicked, this,
            [this] { UpdatesSectionPresenter::openLicenses(about_.licensesFile, ports_.urls); });
    group->addRow(leadingRow(licenses));

    refresh_.watch(updates.checkStatus());
    refresh_.watch(updates.readyVersion());
    refresh_.watch(updates.lastChecked());
    refresh_.watch(updates.availableVersion());
    refresh_.watch(updates.automaticChecks());
    refresh();
}

std::string UpdatesSection::licensesBesideProgram() {
    return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + qtText(licensesFileName)).toStdString();
}

void UpdatesSection::refresh() {
    const UpdateController& updates = model_.updates();
    const auto view = UpdatesSectionPresenter::view(
        {
            .hasUpdater = updates.hasUpdater(),
            .status = updates.checkStatus().value(),
            .readyVersion = updates.readyVersion().value(),
            .lastChecked = updates.lastChecked().value(),
            .availableVersion = updates.availableVersion().value(),
        },
        about_.timeOfDay, about_.downloadPage);
    control_ = view.control;
    statusRow_->setVisible(view.checks);
    automaticChecks_->setVisible(view.checks);
    ready_->setText(qtText(view.ready.value_or("")));
    ready_->setVisible(view.ready.has_value());
    readyRow_->setVisible(view.ready.has_value());
    controlButton_->setVisible(view.control != Control::progress);
    controlButton_->setText(buttonTitle(view.controlTitle));
    controlButton_->setEnabled(view.controlEnabled);
    controlButton_->setDefault(view.control == Control::downloadButton);
    progress_->setVisible(view.control == Control::progress);
    status_->setText(qtText(view.status.value_or("")));
    showAsWarning(status_, view.statusWarns);
    retryHint_->setText(qtText(view.retryHint.value_or("")));
    retryHint_->setVisible(view.retryHint.has_value());
    const QSignalBlocker quiet(automaticChecks_);
    automaticChecks_->setChecked(updates.automaticChecks().value());
}

}  // namespace Velmorand
