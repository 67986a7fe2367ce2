/*
 * Opens and closes a header row's content on a spring-shaped easing curve. A click flips the open
 * state through setOpen. setOpen measures the content's full height, then runs a QVariantAnimation
 * from the current fold fraction to 0 or 1. Each animation value goes to unfold, which turns the
 * chevron and caps the content's maximum height; the animation's end goes to settle, which lifts
 * the cap and shows or hides the content. While reduced motion is asked for, setOpen goes straight
 * to settle.
 */
#include "Velmorand/views/qt/DisclosureRow.hpp"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

// A unit-mass spring released from 0 towards 1, at `progress` of the settling time.
qreal springAt(qreal progress) {
    // The formula only approaches 1, so the end of the curve is pinned there and the animation
    // finishes exactly on its end value.
    if (progress >= 1) return 1;
    constexpr double response = 0.2;  // seconds
    constexpr double damping = 0.85;
    // Angular frequency from the response period: 2π / 0.2 ≈ 31.4 rad/s, which gives decay ≈ 26.7
    // and ringing ≈ 31.4 × √(1 − 0.7225) ≈ 16.5.
    constexpr double undamped = 2 * std::numbers::pi / response;
    const double decay = damping * undamped;
    const double ringing = undamped * std::sqrt(1 - damping * damping);
    // Progress runs 0..1 over the animation's duration, so a progress of 0.5 maps to t = 0.15 s of
    // spring time.
    const double t = progress * Spring::milliseconds / 1000.0;
    // At t = 0 the exponential and the cosine are 1 and the sine is 0, so the curve starts exactly
    // at 0.
    return 1 - std::exp(-decay * t) * (std::cos(ringing * t) + decay / ringing * std::sin(ringing * t));
}

}  // namespace

QEasingCurve Spring::curve() {
    QEasingCurve curve;
    // setCustomType takes a plain function pointer, which is why springAt is a free function with
    // no captures.
    curve.setCustomType(springAt);
    return curve;
}

// A small chevron, turned by `angle` degrees clockwise from pointing right.
class DisclosureRow::Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        // Clicks on the chevron fall through to the row button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setAngle(double angle) {
        angle_ = angle;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Rotating about the widget's middle keeps the arrow in place as it turns.
        painter.translate(rect().center() + QPointF(0.5, 0.5));
        painter.rotate(angle_);
        QPen pen(palette().color(QPalette::PlaceholderText), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // At angle 0 the tip at (2, 0) points right; 90° points it down.
        const QPointF points[] = {{-2, -4}, {2, 0}, {-2, 4}};
        painter.drawPolyline(points, 3);
    }

private:
    double angle_ = 0;
};

DisclosureRow::DisclosureRow(std::string_view title, QWidget* content, std::function<bool()> reduceMotion,
                             QWidget* parent)
    : QPushButton(parent), content_(content), reduceMotion_(std::move(reduceMotion)) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    auto* label = new QHBoxLayout(this);
    label->setContentsMargins(0, 6, 0, 6);
    title_ = plainLabel(title, this);
    // Like the chevron, the title lets clicks reach the button.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(title_);
    label->addStretch(1);
    chevron_ = new Chevron(this);
    label->addWidget(chevron_);
    // The 12 matches the 6 px top and bottom layout margins.
    setMinimumHeight(title_->sizeHint().height() + 12);
    setAccessibleName(qtText(title));

    motion_.setDuration(Spring::milliseconds);
    motion_.setEasingCurve(Spring::curve());
    connect(&motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { unfold(value.toDouble()); });
    connect(&motion_, &QVariantAnimation::finished, this, [this] { settle(); });
    connect(this, &QPushButton::clicked, this, [this] { setOpen(!open_); });
    // Matches open_ starting false.
    content_->hide();
}

void DisclosureRow::setOpen(bool open) {
    open_ = open;
    // A reversal mid-motion starts from where the animation currently is, so the chevron never
    // jumps; from rest it starts at the opposite end. The value must be read before stop().
    const double from = isMoving() ? motion_.currentValue().toDouble() : (open ? 0 : 1);
    motion_.stop();
    // An empty reduceMotion function means the change is always animated.
    if (reduceMotion_ && reduceMotion_()) {
        settle();
    } else {
        const QLayout* layout = content_->layout();
        // Layouts whose height depends on width, such as wrapped text, are measured at the wider
        // of the content and the row; other content uses its size hint.
        const int width = std::max(content_->width(), this->width());
        contentHeight_ =
            layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : content_->sizeHint().height();
        // The height is capped before show(), so the content never appears at full height for a
        // frame.
        unfold(from);
        content_->show();
        motion_.setStartValue(from);
        motion_.setEndValue(open ? 1.0 : 0.0);
        motion_.start();
    }
    // Emitted on every call, even when the state is unchanged.
    Q_EMIT openChanged(open_);
}

void DisclosureRow::unfold(double unfolded) {
    chevron_->setAngle(90 * unfolded);
    // For example, a 120 px content at 0.5 is capped at 60 px. The floor at 0 keeps the maximum
    // height from going negative.
    content_->setMaximumHeight(std::max(0, static_cast<int>(std::lround(unfolded * contentHeight_))));
}

// Where the motion ends, or at once: the content at its own height, or hidden.
void DisclosureRow::settle() {
    chevron_->setAngle(open_ ? 90 : 0);
    // Removing the cap lets an open content grow or shrink freely afterwards.
    content_->setMaximumHeight(QWIDGETSIZE_MAX);
    content_->setVisible(open_);
}

}  // namespace Velmorand
