#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/UrlOpener.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/shell/UpdateController.hpp"

namespace Velmorand {

// The settings' "About" section: the version, a ready update, the state of update checks with
// the one button that fits it, a hint after a failure, the consent to automatic checks and the
// licences. Nothing here installs: an update is a download page the user opens. A build without
// an updater shows the version and the licences only.
struct UpdatesSectionPresenter {
    struct Texts {
        std::string_view header;
        std::string_view versionLabel;
        std::string_view openDownloadPage;  // the ready row's button
        std::string_view automaticChecks;
        std::string_view licenses;
    };
    static Texts texts();

    // What the section shows of the controller, read at one refresh.
    struct Inputs {
        bool hasUpdater = true;
        UpdateController::CheckStatus status;
        std::optional<std::string> readyVersion;
        std::optional<VelmorandCore::Date> lastChecked;
        std::optional<std::string> availableVersion;
    };

    enum class Control { checkButton, downloadButton, progress };

    struct View {
        bool checks = true;                // the check row and the consent to automatic checks
        std::optional<std::string> ready;  // with the download button under it
        Control control = Control::checkButton;
        std::string_view controlTitle;  // none for the progress indicator
        bool controlEnabled = true;
        std::optional<std::string> status;
        bool statusWarns = false;  // a failure, in the warning colour
        std::optional<std::string> retryHint;

        bool operator==(const View&) const = default;
    };

    // `downloadPage`: the build setting's address; the hint shows it without its scheme.
    static View view(const Inputs& inputs, const StatusTimeFormatter& timeOfDay, std::string_view downloadPage);

    // "1.4.2 (57)"; a build without a number shows the version alone.
    static std::string versionText(std::string_view version, std::string_view build);

    // Opens the licences file with the desktop's app for it; nothing when the file is missing.
    static void openLicenses(const std::string& path, UrlOpener& urls);
};

}  // namespace Velmorand
