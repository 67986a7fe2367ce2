/*
 * Builds the heads-up card. A translucent outer widget leaves a margin for the drop shadow around
 * a Surface. The Surface paints a rounded background and border in palette colours at the look's
 * opacities and widths. Inside are the app icon, a FigureLabel headline, a faded hint, and a
 * pill-shaped button whose click is forwarded as imHere. setLook pushes the texts on every call
 * but repaints the surface only when the look differs. An accessibility factory makes assistive
 * technology report each card as an alert.
 */
#include "Velmorand/views/qt/HeadsUpCardView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Velmorand/views/qt/AppIcon.hpp"
#include "Velmorand/views/qt/FigureLabel.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

// The same margin also sets the shadow's blur radius, 16 px.
constexpr int margin = 8;  // room for the shadow around the surface
constexpr int radius = 18;

QAccessibleInterface* cardAccessible(const QString& className, QObject* object) {
    // Matches by class name and returns nullptr for every other class, so Qt falls back to its
    // usual accessible interfaces.
    if (className == QLatin1String(HeadsUpCardView::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

// The palette's colour at an opacity, so the card follows light and dark themes.
QColor faded(QColor colour, double opacity) {
    // Replaces the palette colour's own alpha with the given opacity.
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

}  // namespace

class HeadsUpCardView::Surface : public QWidget {
public:
    using QWidget::QWidget;
    HeadsUpCardLook look;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so insetting by half the border width keeps the border
        // inside the widget: a 2 px border is inset by 1.
        const double inset = look.borderWidth / 2;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
        // Fill before stroke, so the border is drawn on top of the background.
        painter.fillPath(shape, faded(palette().color(QPalette::Window), look.backgroundOpacity));
        painter.strokePath(shape,
                           QPen(faded(palette().color(QPalette::WindowText), look.borderOpacity), look.borderWidth));
    }
};

HeadsUpCardView::HeadsUpCardView(QWidget* parent) : QWidget(parent) {
    // A function-local static is initialised once, so the factory is installed only once however
    // many cards are made; the comma operator turns the call into a true value.
    static const bool accessibleAsAlert = (QAccessible::installFactory(cardAccessible), true);
    (void)accessibleAsAlert;

    // Keeps the shadow margin around the surface see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    surface_ = new Surface(this);
    outer->addWidget(surface_);
    auto* shadow = new QGraphicsDropShadowEffect(surface_);
    shadow->setBlurRadius(margin * 2);
    shadow->setOffset(0, 1);
    // The shadow uses the palette's shadow colour at 35 % opacity.
    shadow->setColor(faded(palette().color(QPalette::Shadow), 0.35));
    surface_->setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(surface_);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    row->addWidget(appIconLabel(40, surface_), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Digits in the countdown keep their width as they change.
    headline_ = new FigureLabel(surface_);
    QFont headlineFont = headline_->font();
    headlineFont.setWeight(QFont::DemiBold);
    headline_->setFont(headlineFont);
    hint_ = plainLabel("", surface_);
    hint_->setWordWrap(true);
    QPalette secondary = hint_->palette();
    // The hint uses its text colour at 70 % opacity.
    secondary.setColor(QPalette::WindowText, faded(secondary.color(QPalette::WindowText), 0.7));
    hint_->setPalette(secondary);
    // Stretches above and below centre the headline and hint vertically against the icon and
    // button.
    texts->addStretch();
    texts->addWidget(headline_);
    texts->addWidget(hint_);
    texts->addStretch();
    // The button stays where it is while the headline's digits change.
    row->addLayout(texts, 1);

    button_ = new QPushButton(surface_);
    button_->setCursor(Qt::PointingHandCursor);
    // palette() references in the style sheet let the button follow light and dark themes.
    button_->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 14px; padding: 5px 14px;"
                       " background: palette(button); color: palette(button-text); min-height: 16px; }"
                       "QPushButton:hover { background: palette(light); }"
                       "QPushButton:pressed { background: palette(midlight); }"));
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // Connecting a signal to a signal forwards each click as imHere.
    connect(button_, &QPushButton::clicked, this, &HeadsUpCardView::imHere);
}

void HeadsUpCardView::setLook(const HeadsUpCardLook& look) {
    headline_->setText(qtText(look.headline));
    hint_->setText(qtText(look.hint));
    button_->setText(buttonTitle(look.button));
    button_->setAccessibleDescription(qtText(look.buttonHint));
    setAccessibleName(qtText(look.accessibleName));
    // Compared with ==; a repaint happens only when the look changes, while the texts are set on
    // every call.
    if (!(surface_->look == look)) {
        surface_->look = look;
        surface_->update();
    }
}

}  // namespace Velmorand
