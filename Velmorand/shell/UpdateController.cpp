#include "Velmorand/shell/UpdateController.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using Kind = UpdateController::CheckStatus::Kind;
using VelmorandCore::localized;

UpdateController::UpdateController(Ports ports, Updater* updater, std::string runningBuild)
    : ports_(ports),
      updater_(updater),
      runningBuild_(runningBuild.empty() ? "0" : std::move(runningBuild)),
      automaticChecks_(VelmorandCore::storedBool(ports.defaults, automaticChecksKey).value_or(false)) {
    if (!updater_) return;
    updater_->setEvents({
        .updateFound = lifetime_.guard([this](const Updater::Item& item) {
            availableVersion_.set(item.displayString());
            if (probing_.value()) probeFoundUpdate_ = true;
        }),
        .cycleFinished = lifetime_.guard([this](Updater::CheckKind kind, const std::optional<Updater::Error>& error) {
            cycleFinished(kind, error);
        }),
        .readyToInstall = lifetime_.guard(
            [this](const Updater::Item& item, Task installNow) { prepareInstall(item, std::move(installNow)); }),
    });
}

void UpdateController::checkForUpdates(bool automatic) {
    if (automatic && !VelmorandCore::storedBool(ports_.defaults, automaticChecksKey).value_or(false)) return;
    // A manual check gives way to a busy updater too: it has no windows of its own to bring
    // forward, and the work under way reports through the same events.
    if (!updater_ || probing_.value() || updater_->busy()) return;
    probing_.set(true);
    probeFoundUpdate_ = false;
    checkStatus_.set({Kind::checking});
    const std::int64_t probe = ++probeID_;
    updater_->check(Updater::CheckKind::informationOnly);
    ports_.loop.after(TimerClock::continuous, probeTimeout, lifetime_.guard([this, probe] {
        if (!probing_.value() || probeID_ != probe) return;
        probing_.set(false);
        checkStatus_.set({Kind::failed, std::string(localized("The update server did not answer."))});
    }));
}

void UpdateController::cycleFinished(Updater::CheckKind kind, const std::optional<Updater::Error>& error) {
    if (kind == Updater::CheckKind::informationOnly) {
        finishProbe(error);
    } else if (installWhenReady_ && error) {
        installWhenReady_ = false;
        checkStatus_.set({Kind::installFailed, error->description});
    }
}

void UpdateController::finishProbe(const std::optional<Updater::Error>& error) {
    if (!probing_.value()) return;  // timed out already, or not our check
    probing_.set(false);
    const bool noUpdate = !error || (error->domain == Updater::errorDomain && error->code == Updater::noUpdateCode);
    if (probeFoundUpdate_ || noUpdate) {
        lastChecked_.set(ports_.clock.wall());
        checkStatus_.set({probeFoundUpdate_ ? Kind::available : Kind::upToDate});
    } else {
        checkStatus_.set({Kind::failed, error->description});
    }
}

void UpdateController::setAutomaticChecks(bool allowed) {
    VelmorandCore::setBool(ports_.defaults, automaticChecksKey, allowed);
    automaticChecks_.set(allowed);
}

void UpdateController::primaryAction() {
    if (readyVersion_.value()) {
        showReadyNotice(*readyVersion_.value());
    } else if (checkStatus_.value().kind == Kind::available) {
        install();
    } else {
        checkForUpdates(false);
    }
}

void UpdateController::install() {
    if (readyVersion_.value()) {
        if (installNow_) installNow_();
        return;
    }
    if (!updater_ || installWhenReady_) return;
    installWhenReady_ = true;
    checkStatus_.set({Kind::installing});
    const std::int64_t request = ++installID_;
    // A busy updater's own outcome serves the request.
    if (!updater_->busy()) updater_->check(Updater::CheckKind::background);
    ports_.loop.after(TimerClock::continuous, installTimeout, lifetime_.guard([this, request] {
        if (!installWhenReady_ || installID_ != request) return;
        installWhenReady_ = false;
        checkStatus_.set({Kind::installFailed, std::string(localized("The update server did not answer."))});
    }));
}

void UpdateController::prepareInstall(const Updater::Item& item, Task installNow) {
    if (compareBuilds(runningBuild_, item.build) != std::strong_ordering::less) return;
    const std::string display = item.displayString();
    readyVersion_.set(display);
    installNow_ = std::move(installNow);
    if (installWhenReady_) {
        installWhenReady_ = false;
        checkStatus_.set({Kind::idle});
        installNow_();
        return;
    }
    if (announcedVersion_ == display) return;  // each version is announced once
    announcedVersion_ = display;
    showReadyNotice(display);
}

void UpdateController::showReadyNotice(const std::string& version) {
    notice_.set(ReadyNotice{version, ++noticeSerial_});
}

void UpdateController::openDownloadPage() {
    notice_.set(std::nullopt);
    if (installNow_) installNow_();
}

void UpdateController::later() { notice_.set(std::nullopt); }

UpdateNoticeTexts updateNoticeTexts(const std::string& version) {
    return {
        .title = std::string(localized("Software Update")),
        .headline = VelmorandCore::localizedFormat("Velmorand %@ is available", {version}),
        .body = std::string(localized("Get it from the download page.")),
        .later = std::string(localized("Later")),
        .open = std::string(localized("Open download page")),
    };
}

}  // namespace Velmorand
