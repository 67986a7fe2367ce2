#include "Velmorand/views/qt/RecentLocks.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

// A small chevron that points right while closed and down while open.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpen(bool open) {
        open_ = open;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect().center() + QPointF(0.5, 0.5));
        if (open_) painter.rotate(90);
        QPen pen(palette().color(QPalette::PlaceholderText), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF points[] = {{-2, -4}, {2, 0}, {-2, 4}};
        painter.drawPolyline(points, 3);
    }

private:
    bool open_ = false;
};

QWidget* rowWidget(const RecentLockRow& row, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    auto* when = secondaryLabel(row.when, widget);
    QFont bold = when->font();
    bold.setWeight(QFont::DemiBold);
    when->setFont(bold);
    when->setWordWrap(false);
    first->addWidget(when);
    first->addStretch(1);
    if (row.answer) {
        auto* answer = secondaryLabel(*row.answer, widget);
        answer->setWordWrap(false);
        first->addWidget(answer);
    }
    column->addLayout(first);
    if (row.reason) column->addWidget(secondaryLabel(*row.reason, widget));
    if (row.headsUp) column->addWidget(secondaryLabel(*row.headsUp, widget));
    return widget;
}

}  // namespace

RecentLocks::RecentLocks(DateTimeText dateTime, QWidget* parent) : QWidget(parent), dateTime_(std::move(dateTime)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    header_ = new QPushButton(this);
    header_->setFlat(true);
    header_->setCursor(Qt::PointingHandCursor);
    auto* label = new QHBoxLayout(header_);
    label->setContentsMargins(0, 6, 0, 6);
    auto* title = plainLabel(RecentLocksText::header(), header_);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(title);
    label->addStretch(1);
    chevron_ = new Chevron(header_);
    label->addWidget(chevron_);
    header_->setMinimumHeight(title->sizeHint().height() + 12);
    header_->setAccessibleName(qtText(RecentLocksText::header()));
    connect(header_, &QPushButton::clicked, this, [this] { toggle(); });
    column->addWidget(header_);

    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    column->addWidget(rows_);
    rows_->hide();
    updateHeader();
    hide();
}

void RecentLocks::setLocks(const std::vector<VelmorandCore::LockContext>& locks) {
    auto rows = recentLockRows(locks, dateTime_);
    setVisible(!rows.empty());
    if (rows == shown_) return;
    shown_ = std::move(rows);
    auto* layout = rows_->layout();
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& row : shown_) {
        auto* widget = rowWidget(row, rows_);
        layout->addWidget(widget);
        widget->show();
    }
}

void RecentLocks::toggle() {
    open_ = !open_;
    rows_->setVisible(open_);
    updateHeader();
}

void RecentLocks::updateHeader() {
    static_cast<Chevron*>(chevron_)->setOpen(open_);
    header_->setAccessibleDescription(qtText(RecentLocksText::state(open_)));
}

}  // namespace Velmorand
