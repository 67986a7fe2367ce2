#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "Velmorand/views/RecentLockRows.hpp"
#include "Velmorand/views/qt/DisclosureRow.hpp"

namespace Velmorand {

// The list of recent locks under the chart: a header that opens and closes it (closed at
// first, on the settings' spring), and one row per lock, oldest first. Nothing at all while
// there is no lock.
class RecentLocks : public QWidget {
    Q_OBJECT
public:
    using DateTimeText = std::function<std::string(VelmorandCore::Date)>;

    RecentLocks(DateTimeText dateTime, std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    // Rebuilds the rows only when what they show changed; the open state stays.
    void setLocks(const std::vector<VelmorandCore::LockContext>& locks);

    bool isOpen() const { return header_->isOpen(); }
    DisclosureRow* header() const { return header_; }

private:
    void updateHeader();

    DateTimeText dateTime_;
    DisclosureRow* header_;
    QWidget* rows_;
    std::vector<RecentLockRow> shown_;
};

}  // namespace Velmorand
