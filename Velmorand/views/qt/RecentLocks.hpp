#pragma once

#include <QPushButton>
#include <QWidget>
#include <vector>

#include "Velmorand/views/RecentLockRows.hpp"

namespace Velmorand {

// The list of recent locks under the chart: a header that opens and closes it (closed at
// first), and one row per lock, oldest first. Nothing at all while there is no lock.
class RecentLocks : public QWidget {
    Q_OBJECT
public:
    using DateTimeText = std::function<std::string(VelmorandCore::Date)>;

    RecentLocks(DateTimeText dateTime, QWidget* parent = nullptr);

    // Rebuilds the rows only when what they show changed; the open state stays.
    void setLocks(const std::vector<VelmorandCore::LockContext>& locks);

    bool isOpen() const { return open_; }
    QAbstractButton* header() const { return header_; }

private:
    void toggle();
    void updateHeader();

    DateTimeText dateTime_;
    QPushButton* header_;
    QWidget* chevron_;
    QWidget* rows_;
    std::vector<RecentLockRow> shown_;
    bool open_ = false;
};

}  // namespace Velmorand
