#pragma once

#include <QLabel>
#include <QPushButton>
#include <string_view>

#include "Platform/MainLoop.hpp"
#include "Velmorand/shell/ProblemReportRow.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// The settings row that starts a problem report: "Email a problem report" over its caption;
// while the phone's half is gathered, a busy line with Cancel in their place.
class ProblemReportRowView final : public QWidget {
    Q_OBJECT

public:
    ProblemReportRowView(MainLoop& loop, ProblemReportMail& report, std::string_view supportMailbox,
                         QWidget* parent = nullptr);

    QPushButton& emailButton() { return *email_; }
    QPushButton& cancelButton() { return *cancel_; }
    bool showsGathering() const { return !gathering_->isHidden(); }

private:
    void refresh();

    ProblemReportRow row_;
    QWidget* idle_;
    QWidget* gathering_;
    QPushButton* email_;
    QPushButton* cancel_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
