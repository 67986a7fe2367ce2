#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <string_view>

#include "Platform/UrlOpener.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/UpdatesSectionPresenter.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// The settings' "About" section: the version, a ready update, the state of update checks with
// its button, a hint after a failure, the consent to automatic checks and the licences; without
// an updater, the version and the licences only.
class UpdatesSection : public QWidget {
    Q_OBJECT
public:
    struct Ports {
        MainLoop& loop;
        UrlOpener& urls;
    };
    // What the build says of itself, and where its licences file lies.
    struct About {
        std::string version;       // "0.1.0"
        std::string build;         // empty when the build has no number
        std::string downloadPage;  // the maker's download page
        std::string licensesFile;  // THIRD-PARTY-LICENSES.txt beside the program
        StatusTimeFormatter timeOfDay;
    };

    UpdatesSection(AppModel& model, Ports ports, About about, QWidget* parent);

    static constexpr std::string_view licensesFileName = "THIRD-PARTY-LICENSES.txt";
    // Where the build puts the licences: beside the running program.
    static std::string licensesBesideProgram();

private:
    void refresh();

    AppModel& model_;
    Ports ports_;
    About about_;
    UpdatesSectionPresenter::Control control_ = UpdatesSectionPresenter::Control::checkButton;
    QLabel* ready_;
    QWidget* readyRow_;
    QWidget* statusRow_;
    QPushButton* controlButton_;
    QProgressBar* progress_;
    QLabel* status_;
    QLabel* retryHint_;
    QCheckBox* automaticChecks_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
