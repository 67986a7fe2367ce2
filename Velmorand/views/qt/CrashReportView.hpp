#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Velmorand/shell/CrashPrompt.hpp"

namespace Velmorand {

// The crash window's content: the app quit unexpectedly, what a crash report holds, and mail
// it (Return), show the file, or not now. It names nothing of the report itself.
class CrashReportView final : public QWidget {
    Q_OBJECT

public:
    CrashReportView(CrashReporter& reporter, std::function<void()> close, QWidget* parent = nullptr);

    QPushButton& emailButton() { return *email_; }
    QPushButton& showButton() { return *show_; }
    QPushButton& notNowButton() { return *notNow_; }

private:
    CrashPrompt prompt_;
    QPushButton* email_;
    QPushButton* show_;
    QPushButton* notNow_;
};

}  // namespace Velmorand
