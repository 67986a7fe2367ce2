/*
 * Turns one snapshot of the update controller into the About section's texts and control state,
 * and opens the licences file through a file URL. `view` switches on the status kind twice: first
 * to pick the control and its title, then to fill the status line and any retry hint. Each kind
 * therefore sets both parts on its own. Without an updater it returns a view that differs from the
 * defaults only in `checks`. The two helpers only shape addresses: one strips a scheme for
 * display, the other builds a file URL from escaped path segments.
 */
#include "Velmorand/views/UpdatesSectionPresenter.hpp"

#include <filesystem>
#include <system_error>

#include "Velmorand/shell/MailtoLink.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using Kind = UpdateController::CheckStatus::Kind;
using VelmorandCore::localized;
using VelmorandCore::localizedFormat;

namespace {

std::string_view withoutScheme(std::string_view address) {
    const auto scheme = address.find("://");
    return scheme == std::string_view::npos ? address : address.substr(scheme + 3);
}

// Each segment escaped on its own, so the slashes stay separators.
std::string fileUrl(std::string_view path) {
    std::string url = "file://";
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        url += percentEncoded(path.substr(start, end - start));
        // The loop breaks before appending a separator, so the URL gains no slash that the path
        // lacks.
        if (slash == std::string_view::npos) break;
        url += '/';
        start = slash + 1;
    }
    return url;
}

}  // namespace

UpdatesSectionPresenter::Texts UpdatesSectionPresenter::texts() {
    return {
        .header = localized("About"),
        .versionLabel = localized("Version"),
        .openDownloadPage = localized("Open download page"),
        .automaticChecks = localized("Check for updates automatically"),
        .licenses = localized("Third-party licenses"),
    };
}

UpdatesSectionPresenter::View UpdatesSectionPresenter::view(const Inputs& inputs, const StatusTimeFormatter& timeOfDay,
                                                            std::string_view downloadPage) {
    View view;
    // No updater: the ready row, status and hint stay empty even when the inputs carry values for
    // them.
    if (!inputs.hasUpdater) return {.checks = false};
    // The ready row does not depend on the status kind, so it can appear next to any check state.
    if (inputs.readyVersion) view.ready = localizedFormat("Velmorand %@ is available.", {*inputs.readyVersion});

    switch (inputs.status.kind) {
        case Kind::installing: view.control = Control::progress; break;
        case Kind::available:
            view.control = Control::downloadButton;
            view.controlTitle = localized("Open download page");
            break;
        // Idle, upToDate, failed and installFailed show the check button. It is disabled only
        // while a check is running.
        default:
            view.controlTitle = localized("Check for updates…");
            view.controlEnabled = inputs.status.kind != Kind::checking;
    }

    switch (inputs.status.kind) {
        // Idle leaves `status` empty, so the row shows no text.
        case Kind::idle: break;
        case Kind::checking: view.status = localized("Checking…"); break;
        case Kind::upToDate:
            // The time comes from the caller's formatter, so the text reads "Up to date, checked "
            // followed by whatever `timeOfDay` returns.
            view.status = inputs.lastChecked
                              ? localizedFormat("Up to date, checked %@", {timeOfDay(*inputs.lastChecked)})
                              : std::string(localized("Up to date"));
            break;
        case Kind::available:
            view.status = inputs.availableVersion ? localizedFormat("Velmorand %@", {*inputs.availableVersion})
                                                  : std::string(localized("Update available"));
            break;
        case Kind::installing: view.status = localized("Opening the download page…"); break;
        case Kind::failed:
        case Kind::installFailed:
            view.status = localized(inputs.status.kind == Kind::failed ? "Couldn’t check" : "Couldn’t update");
            view.statusWarns = true;
            // The hint puts the controller's own message first, then the download address without
            // its scheme.
            view.retryHint = localizedFormat("%@ Try again in a minute, or download the latest from %@.",
                                             {inputs.status.message, withoutScheme(downloadPage)});
            break;
    }
    return view;
}

std::string UpdatesSectionPresenter::versionText(std::string_view version, std::string_view build) {
    if (build.empty()) return std::string(version);
    return std::string(version) + " (" + std::string(build) + ")";
}

void UpdatesSectionPresenter::openLicenses(const std::string& path, UrlOpener& urls) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    urls.open(fileUrl(path));
}

}  // namespace Velmorand
