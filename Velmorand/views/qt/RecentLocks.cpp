#include "Velmorand/views/qt/RecentLocks.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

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

RecentLocks::RecentLocks(DateTimeText dateTime, std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent), dateTime_(std::move(dateTime)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    // The gap under the header is the rows' own, so it unfolds with them.
    rows->setContentsMargins(0, 10, 0, 0);
    rows->setSpacing(10);
    header_ = new DisclosureRow(RecentLocksText::header(), rows_, std::move(reduceMotion), this);
    connect(header_, &DisclosureRow::openChanged, this, [this] { updateHeader(); });
    column->addWidget(header_);
    column->addWidget(rows_);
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

void RecentLocks::updateHeader() { header_->setAccessibleDescription(qtText(RecentLocksText::state(isOpen()))); }

}  // namespace Velmorand
