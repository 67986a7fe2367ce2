/*
 * Stacks two pages, a setup gate and a scrolling form, and keeps both in step with the app through
 * one refresh. Construction builds both pages, subscribes the refresh to the form model and the
 * setup-finished observable, then refreshes once. Each refresh reads one face snapshot from the
 * model and pushes it into the widgets. The user's changes go back through the form model's
 * setters. Sections from other files arrive as optional factories and are placed or skipped
 * accordingly.
 */
#include "Velmorand/views/qt/SettingsView.hpp"

#include <QApplication>
#include <QFrame>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "Velmorand/views/qt/BottomFade.hpp"
#include "Velmorand/views/qt/DefaultButton.hpp"
#include "Velmorand/views/qt/ViewText.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;

namespace {

// Keys are localized before buttonTitle shapes them, so callers pass the untranslated text.
QPushButton* button(std::string_view key, QWidget* parent) {
    return new QPushButton(buttonTitle(localized(key)), parent);
}

}  // namespace

SettingsView::SettingsView(AppModel& app, const VelmorandCore::Observable<bool>& setupFinished, Actions actions,
                           QWidget* parent)
    : QWidget(parent),
      app_(app),
      setupFinished_(setupFinished),
      actions_(std::move(actions)),
      model_(app),
      stack_(new QStackedWidget(this)),
      refresh_(app.ports().loop, [this] { refresh(); }) {
    // Qt decides once per process whether there is a tray, and asking costs a D-Bus round trip,
    // so its answer is taken once rather than on every refresh.
    if (!actions_.systemTrayAvailable)
        actions_.systemTrayAvailable = [tray = QSystemTrayIcon::isSystemTrayAvailable()] { return tray; };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    // Both pages must exist before the first refresh, which touches widgets on each of them.
    buildGate();
    buildForm();
    model_.watch(refresh_);
    refresh_.watch(setupFinished_);
    // The first refresh runs at once rather than waiting for a change, so the page shows the
    // model's current state from the start.
    refresh();
}

SettingsView::~SettingsView() = default;

void SettingsView::buildGate() {
    gate_ = new QWidget(stack_);
    auto* outer = new QVBoxLayout(gate_);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* column = new QWidget(gate_);
    // A fixed 280-pixel column keeps the gate narrow; the outer layout's alignment and stretch
    // hold it at the top left.
    column->setFixedWidth(280);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionHeader(localized("Finish setting up Velmorand"), column));
    continue_ = button("Continue", column);
    layout->addWidget(leadingRow(continue_, column));
    auto* line = new QFrame(column);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* quitButton = button("Quit Velmorand", column);
    layout->addWidget(leadingRow(quitButton, column));
    outer->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);
    makeDefaultButton(*gate_, *continue_);
    QObject::connect(continue_, &QPushButton::clicked, this, [this] {
        if (actions_.showSetupWindow) actions_.showSetupWindow();
    });
    QObject::connect(quitButton, &QPushButton::clicked, this, [this] { quit(); });
    stack_->addWidget(gate_);
}

QWidget* SettingsView::section(const SectionFactory& factory, QWidget* parent) {
    // An empty factory yields null, which add and the General row check both skip.
    return factory ? factory(parent) : nullptr;
}

SectionPlace* SettingsView::placedSection(const SectionFactory& factory, QWidget* parent) {
    // The factory's widget is wrapped so refresh can open or close it. An empty factory gives
    // null, and refresh checks for null before each setOpen.
    return factory ? new SectionPlace(factory(parent), parent) : nullptr;
}

void SettingsView::buildForm() {
    scroll_ = new QScrollArea(stack_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling, rows wrap to the view's width. Keeping the vertical bar always
    // on means its appearing never narrows that width and reflows the text.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget(scroll_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 32);
    layout->setSpacing(18);
    // Every section goes through add, so a null from an empty factory leaves no gap in the layout
    // and is still handed back to be stored.
    const auto add = [layout](QWidget* widget) {
        if (widget) layout->addWidget(widget);
        return widget;
    };
    const auto& sections = actions_.sections;
    add(section(sections.needsYou, page));

    // The header is a single space so that SettingsGroup creates its header label; refresh reads
    // and replaces that label's text, and would find none with an empty header.
    phone_ = new SettingsGroup(" ", page);
    status_ = new PhoneStatusLine;
    phone_->addRow(status_);
    // Made without a parent; leadingRow parents the button to its row, and addRow moves that row
    // into the group's box.
    pair_ = button("Pair iPhone", nullptr);
    phone_->addRow(leadingRow(pair_, nullptr));
    QObject::connect(pair_, &QPushButton::clicked, this, [this] { model_.pair(); });
    add(phone_);

    lockDistance_ = new SettingsGroup(localized("Lock distance"), page);
    add(lockDistance_);

    auto* headsUp = new SettingsGroup({}, page);
    lockNotice_ = new SwitchRow(localized("Warn my iPhone before this computer locks"));
    headsUp->addRow(lockNotice_);
    headsUp->addRow(captionLabel(localized("A heads-up a few seconds before, and a note after.")));
    QObject::connect(lockNotice_->box(), &QCheckBox::toggled, this, [this](bool on) { model_.setLockNotice(on); });
    headsUp_ = add(headsUp);

    const auto& ports = app_.ports();
    auto* pauseAndNetwork = new SettingsGroup({}, page);
    // The computer name falls back to an empty string when the network port has none.
    pauseAndNetwork->addRow(new PauseRow(
        ports.loop, PauseRowModel({
                        .lock = app_.lock(),
                        .clock = ports.clock,
                        .endTimeText = shortTimeFormatter(ports.locale, ports.timeZone),
                        .computerName = [&network = ports.network] { return network.computerName().value_or(""); },
                    })));
    pauseAndNetwork->addRow(new TrustedNetworkRow(
        ports.loop, TrustedNetworkRowModel(app_.control().trustedNetwork(), app_.preferences(), ports.clock)));
    pauseAndNetwork_ = add(pauseAndNetwork);

    soFar_ = placedSection(sections.soFar, page);
    add(soFar_);

    auto* general = new SettingsGroup(localized("General"), page);
    startAtLogin_ = new SwitchRow(localized("Start at login"));
    general->addRow(startAtLogin_);
    QObject::connect(startAtLogin_->box(), &QCheckBox::toggled, this, [this](bool on) { model_.setStartAtLogin(on); });
    menuBarIcon_ = new SwitchRow(localized("Show menu bar icon"));
    general->addRow(menuBarIcon_);
    // Turning the icon on applies at once; turning it off asks first.
    QObject::connect(menuBarIcon_->box(), &QCheckBox::toggled, this, [this](bool on) {
        if (on) return model_.showMenuBarIcon();
        askBeforeHidingIcon();
    });
    // The problem-report row is always added when its factory exists. Forget-phone is placed so
    // refresh can open it only per showsForgetRow.
    if (auto* row = section(sections.problemReport, general)) general->addRow(row);
    forgetPhone_ = placedSection(sections.forgetPhone, general);
    if (forgetPhone_) general->addRow(forgetPhone_);
    add(general);

    developerTools_ = placedSection(sections.developerTools, page);
    add(developerTools_);
    add(section(sections.updates, page));

    auto* end = new SettingsGroup({}, page);
    auto* quitButton = button("Quit Velmorand", nullptr);
    end->addRow(leadingRow(quitButton, nullptr));
    QObject::connect(quitButton, &QPushButton::clicked, this, [this] { quit(); });
    add(end);
    // The trailing stretch keeps the groups packed at the top when the page is shorter than the
    // view.
    layout->addStretch(1);

    scroll_->setWidget(page);
    new BottomFade(scroll_->viewport());
    stack_->addWidget(scroll_);
}

QSize SettingsView::sizeHint() const { return showsGate() ? gate_->sizeHint() : QSize(formWidth, formHeight); }

QString SettingsView::phoneHeader() const { return phone_->header()->text(); }

void SettingsView::refresh() {
    const auto face = model_.face();
    phone_->header()->setText(qtText(face.phoneHeader));
    status_->setStatus(face.status);
    // The button's parent is its leading row, so this hides the whole row and its space.
    pair_->parentWidget()->setVisible(face.showsPairButton);
    pair_->setEnabled(face.pairEnabled);

    const auto& visibility = face.visibility;
    // The card exists exactly while the lock controls show. It is dropped when they hide and made
    // anew when they return, so each appearance starts from the model's state at that moment.
    if (visibility.showsLockControls != static_cast<bool>(card_)) {
        card_.reset();
        if (visibility.showsLockControls) {
            // The card fills the lock-distance group and gets the missed-lock factory for that
            // group's last row.
            card_ = std::make_unique<LockDistanceCard>(app_, visibility.showsLearnedNotes, *lockDistance_,
                                                       actions_.sections.missedLock);
        }
    }
    lockDistance_->setVisible(visibility.showsLockControls);
    headsUp_->setVisible(visibility.showsLockControls);
    pauseAndNetwork_->setVisible(visibility.showsLockControls);
    if (soFar_) soFar_->setOpen(visibility.showsSoFar);
    if (developerTools_) developerTools_->setOpen(visibility.showsTools);
    if (forgetPhone_) forgetPhone_->setOpen(face.showsForgetRow);

    lockNotice_->setOn(face.lockNotice);
    startAtLogin_->setOn(face.startAtLogin);
    // Unticking asks first, so the switch shows what is stored until "Hide icon".
    menuBarIcon_->setOn(face.showMenuBarIcon);
    // This is the answer cached in the constructor, unless the owner supplied its own check.
    menuBarIcon_->setVisible(actions_.systemTrayAvailable());
    // Switching pages comes last, so the page that appears already carries the new state.
    showPage();
}

void SettingsView::showPage() {
    QWidget* page = setupFinished_.value() ? static_cast<QWidget*>(scroll_) : gate_;
    // Returning when the page is unchanged keeps repeated refreshes from re-laying out or
    // re-checking for updates.
    if (stack_->currentWidget() == page) return;
    stack_->setCurrentWidget(page);
    // The size hint depends on the page shown. updateGeometry makes the parent lay out again, and
    // a SettingsPanel that follows its content then refits.
    updateGeometry();
    // Reaching the form while already visible counts as opening it, so updates are checked just as
    // showEvent would check them.
    if (page == scroll_ && isVisible()) model_.checkForUpdatesSilently();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The gate has no updates section, so checks wait until setup is finished.
    if (!showsGate()) model_.checkForUpdatesSilently();
}

void SettingsView::becameActive() {
    if (!showsGate()) model_.checkForUpdatesSilently();
}

void SettingsView::askBeforeHidingIcon() {
    // The switch goes back on, since the icon stays until the user confirms. setOn blocks toggled,
    // so this does not re-enter the handler.
    menuBarIcon_->setOn(true);
    // A second untick while the question is open only resets the switch.
    if (hideIconQuestion_) return;
    hideIconQuestion_ = new QMessageBox(this);
    hideIconQuestion_->setIcon(QMessageBox::Question);
    const QString question = qtText(localized("Hide the menu bar icon?"));
    hideIconQuestion_->setWindowTitle(question);
    hideIconQuestion_->setText(question);
    hideIconQuestion_->setInformativeText(qtText(localized(
        "Velmorand keeps locking your computer. To open Settings again, launch it from your applications menu, "
        "or open velmorand://settings.")));
    auto* hide = hideIconQuestion_->addButton(buttonTitle(localized("Hide icon")), QMessageBox::AcceptRole);
    hideIconQuestion_->addButton(buttonTitle(localized("Cancel")), QMessageBox::RejectRole);
    // finished fires for either button and for closing the box, but only Hide icon hides it. The
    // box is deleted later because this runs inside its own signal.
    QObject::connect(hideIconQuestion_, &QMessageBox::finished, this, [this, hide] {
        if (hideIconQuestion_->clickedButton() == hide) model_.hideMenuBarIcon();
        hideIconQuestion_->deleteLater();
        hideIconQuestion_ = nullptr;
    });
    // open shows the box window-modal and returns at once, so the event loop keeps running while
    // it waits.
    hideIconQuestion_->open();
}

void SettingsView::quit() {
    // An owner's quit takes precedence; without one, the Qt application quits.
    if (actions_.quit) return actions_.quit();
    QCoreApplication::quit();
}

}  // namespace Velmorand
