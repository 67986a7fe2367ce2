#include "Velmorand/views/qt/PhoneStatusLine.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

// A turning arc, drawn in the text colour; it turns only while shown.
class StatusSpinner : public QWidget {
public:
    explicit StatusSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::WindowText), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(rect().adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

namespace {

// The tones' usual colours: green ready, yellow working, gray idle, orange attention.
QColor dotColour(PhoneStatusLabel::Icon icon) {
    switch (icon) {
        case PhoneStatusLabel::Icon::greenDot: return QColor(0x2e, 0xc2, 0x7e);
        case PhoneStatusLabel::Icon::yellowDot: return QColor(0xe5, 0xa5, 0x0a);
        case PhoneStatusLabel::Icon::orangeDot: return QColor(0xff, 0x78, 0x00);
        case PhoneStatusLabel::Icon::grayDot:
        case PhoneStatusLabel::Icon::spinner: break;
    }
    return QColor(0x9a, 0x99, 0x96);
}

QPixmap dot(QColor colour, qreal scale) {
    QPixmap pixmap(QSize(12, 12) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    return pixmap;
}

}  // namespace

PhoneStatusLine::PhoneStatusLine(QWidget* parent)
    : QWidget(parent), dot_(new QLabel(this)), spinner_(new StatusSpinner(this)), text_(plainLabel("", this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    dot_->setFixedSize(12, 12);
    dot_->setAccessibleName(QString());
    text_->setWordWrap(true);
    layout->addWidget(dot_, 0, Qt::AlignVCenter);
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 1);
    spinner_->hide();
    setStatus(PhoneStatusLabel{});
}

void PhoneStatusLine::setStatus(const PhoneStatusLabel& label) {
    if (label == shown_) return;  // the page refreshes on every reading; the line rarely changes
    text_->setText(qtText(label.title));
    setAccessibleName(qtText(label.accessibilityLabel));
    const bool spins = label.icon == PhoneStatusLabel::Icon::spinner;
    spinner_->setVisible(spins);
    dot_->setVisible(!spins);
    if (!spins) dot_->setPixmap(dot(dotColour(label.icon), devicePixelRatioF()));
    shown_ = label;
}

}  // namespace Velmorand
