#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

namespace Velmorand {

// The notice that a newer version can be downloaded: the app's icon, the version, and "Later"
// or "Open download page" (Return).
class UpdateReadyView final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openDownloadPage;
        std::function<void()> later;
    };

    UpdateReadyView(const std::string& version, Actions actions, QWidget* parent = nullptr);

    QPushButton& laterButton() { return *later_; }
    QPushButton& openButton() { return *open_; }

private:
    Actions actions_;
    QPushButton* later_;
    QPushButton* open_;
};

}  // namespace Velmorand
