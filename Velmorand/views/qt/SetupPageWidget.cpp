/*
 * Builds the first-run setup page once and then refills it from each SetupPage. The page is a
 * fixed-size widget whose centred column holds the icon, heading, explanation and an actions
 * block, with a footer of flat links below. showPage shows or hides each optional control
 * according to the page's optionals and flags, and stores the button's action, which a click hands
 * back through actionRequested. The other controls forward their clicks and toggles as signals of
 * their own. applyColours derives the secondary, link and accent colours from the page's palette,
 * and runs again on every palette change once the footer exists.
 */
#include "Velmorand/views/qt/SetupPageWidget.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Velmorand/views/qt/DefaultButton.hpp"
#include "Velmorand/views/qt/SetupGlyphs.hpp"
#include "Velmorand/views/qt/ViewText.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace {

constexpr int pageWidth = 360;
constexpr int pageSpacing = 14;
// The page is as wide as the space between the margins: a layout gives a wrapped text the
// height it needs only for the width it really has.
constexpr int sideMargin = (SetupPageWidget::width - pageWidth) / 2;
constexpr int topMargin = 28;
constexpr int footerSpacing = 18;
constexpr double titleScale = 1.45;
constexpr double calloutScale = 0.92;
constexpr double secondaryAlpha = 0.68;
constexpr int minimumButtonWidth = 140;
constexpr int buttonPadding = 28;  // each side, beyond the style's own

// Looks the key up with localized and passes the result through buttonTitle before Qt gets it;
// every fixed control title on the page goes this way.
QString localizedTitle(std::string_view key) { return buttonTitle(VelmorandCore::localized(key)); }

// Scales the widget's current point size, so a size inherited from its parent stays in proportion:
// 10 pt with titleScale becomes 14.5 pt. The weight is always set, so a call without one resets it
// to Normal.
void scaleFont(QWidget* widget, double scale, QFont::Weight weight = QFont::Normal) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    widget->setFont(font);
}

// One role of a child's palette set from the page's, leaving the rest to follow the page.
void setRole(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Word wrap together with the fixed page width lets a long text grow downward instead of widening
// the page.
QLabel* centredLabel(QWidget* parent) {
    auto* label = plainLabel("", parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// A flat button with a hand cursor and a slightly smaller font, drawn like a link. autoDefault is
// off so that Return stays with the page's button and never goes to a link.
QPushButton* linkButton(std::string_view title, QWidget* parent) {
    auto* button = new QPushButton(localizedTitle(title), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    scaleFont(button, calloutScale);
    return button;
}

}  // namespace

SetupPageWidget::SetupPageWidget(QWidget* parent)
    : QWidget(parent),
      icon_(new SetupIconView(this)),
      title_(centredLabel(this)),
      text_(centredLabel(this)),
      status_(new QWidget(this)),
      statusMark_(new SetupStatusMark(status_)),
      statusText_(plainLabel("", status_)),
      hint_(centredLabel(this)),
      phoneAppLink_(linkButton(SetupCopy::phoneAppLink, this)),
      startAtLogin_(new QCheckBox(localizedTitle(SetupCopy::startAtLogin), this)),
      button_(new QPushButton(this)),
      startOver_(linkButton(SetupCopy::startOver, this)) {
    // The size is fixed, and sideMargin is derived from it: (460 − 360) / 2 = 50 on each side.
    setFixedSize(width, height);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    scaleFont(title_, titleScale, QFont::DemiBold);
    scaleFont(statusText_, calloutScale);
    scaleFont(hint_, calloutScale);

    // The page's button is made the default, the one Return presses; its minimum width is set for
    // each page in showPage.
    makeDefaultButton(*this, *button_);
    button_->setMinimumHeight(34);
    QFont buttonFont = button_->font();
    buttonFont.setWeight(QFont::DemiBold);
    button_->setFont(buttonFont);

    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(statusMark_, 0, Qt::AlignVCenter);
    statusRow->addWidget(statusText_, 0, Qt::AlignVCenter);

    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(pageSpacing);
    actions->addWidget(status_, 0, Qt::AlignHCenter);
    actions->addWidget(hint_);
    actions->addWidget(phoneAppLink_, 0, Qt::AlignHCenter);
    actions->addWidget(startAtLogin_, 0, Qt::AlignHCenter);
    actions->addWidget(button_, 0, Qt::AlignHCenter);

    // The icon, texts and actions sit in one inner widget so that the outer column can centre them
    // as a block.
    auto* page = new QWidget(this);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(pageSpacing);
    pageColumn->addWidget(icon_, 0, Qt::AlignHCenter);
    pageColumn->addWidget(title_);
    pageColumn->addWidget(text_);
    pageColumn->addLayout(actions);

    // quit_ must be set before applyColours, which colours it along with the other footer link;
    // changeEvent also uses it as the sign that construction has got that far.
    auto* quit = linkButton(SetupCopy::quit, this);
    quit_ = quit;
    applyColours();
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 14);
    footer->setSpacing(footerSpacing);
    footer->addStretch();
    footer->addWidget(startOver_);
    footer->addWidget(quit);
    footer->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin, topMargin, sideMargin, 0);
    column->setSpacing(0);
    // The stretches above and below the page centre it vertically whatever height the refilled
    // texts take, and the footer stays at the bottom.
    column->addStretch();
    column->addWidget(page);
    column->addStretch();
    column->addLayout(footer);

    // The click emits whichever action the last page with a button stored, not a value fixed at
    // connect time.
    connect(button_, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(action_); });
    connect(phoneAppLink_, &QPushButton::clicked, this, &SetupPageWidget::phoneAppLinkRequested);
    connect(startAtLogin_, &QCheckBox::toggled, this, &SetupPageWidget::startAtLoginToggled);
    connect(startOver_, &QPushButton::clicked, this, &SetupPageWidget::startOverRequested);
    connect(quit, &QPushButton::clicked, this, &SetupPageWidget::quitRequested);
}

void SetupPageWidget::showPage(const SetupPage& page) {
    icon_->setBadge(page.badge);
    title_->setText(qtText(page.title));
    text_->setText(qtText(page.text));
    // A hidden status keeps its old mark and text; they are rewritten only when a page brings a
    // status.
    status_->setVisible(page.status.has_value());
    if (page.status) {
        statusMark_->setKind(page.status->kind);
        statusText_->setText(qtText(page.status->text));
        status_->setAccessibleName(statusText_->text());  // the mark and its line read as one
    }
    hint_->setVisible(page.hint.has_value());
    // The text is cleared when there is no hint, so a stale hint is never kept.
    hint_->setText(qtText(page.hint.value_or("")));
    phoneAppLink_->setVisible(page.phoneAppLink);
    startAtLogin_->setVisible(page.startAtLoginBox);
    button_->setVisible(page.button.has_value());
    if (page.button) {
        button_->setText(buttonTitle(page.button->title));
        // The width is the larger of the floor and the title's natural width plus padding: 90 px
        // gives max(140, 118) = 140, and 150 px gives 178. It comes after setText so that sizeHint
        // measures the new title.
        button_->setMinimumWidth(std::max(minimumButtonWidth, button_->sizeHint().width() + buttonPadding));
        // On a page without a button the previous action stays stored, but the button is hidden
        // and so cannot emit it.
        action_ = page.button->action;
    }
    startOver_->setVisible(page.startOver);
}

// The secondary texts, the link and the page's button take their colours from the page's
// palette, so a dark theme, also one chosen while the window is open, gets colours that read.
void SetupPageWidget::applyColours() {
    const QPalette& page = palette();
    // WindowText at 68% opacity, so secondary text follows the theme's own text colour, dark on
    // light and light on dark.
    QColor secondary = page.color(QPalette::WindowText);
    secondary.setAlphaF(secondaryAlpha);
    for (auto* label : {text_, hint_}) setRole(label, QPalette::WindowText, secondary);
    for (auto* footerButton : {startOver_, quit_}) setRole(footerButton, QPalette::ButtonText, secondary);
    setRole(phoneAppLink_, QPalette::ButtonText, page.color(QPalette::Link));
    // The page's button stands out in the accent colour; it is the one Return presses.
    setRole(button_, QPalette::Button, page.color(QPalette::Highlight));
    setRole(button_, QPalette::ButtonText, page.color(QPalette::HighlightedText));
}

void SetupPageWidget::changeEvent(QEvent* event) {
    // applyColours dereferences every child, quit_ included, and quit_ is null until late in the
    // constructor, so palette changes before that point are skipped; the base class still handles
    // every event.
    if (event->type() == QEvent::PaletteChange && quit_) applyColours();  // once built
    QWidget::changeEvent(event);
}

void SetupPageWidget::setStartAtLogin(bool on) {
    if (startAtLogin_->isChecked() == on) return;
    const QSignalBlocker quiet(startAtLogin_);  // the model already holds it
    // With its signals blocked, setting the box from the model does not emit startAtLoginToggled,
    // so the same value is not written back to the model.
    startAtLogin_->setChecked(on);
}

}  // namespace Velmorand
