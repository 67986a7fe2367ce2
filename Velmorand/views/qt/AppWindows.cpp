/*
 * Owns the app's top-level windows and raises them using the pending activation data. Settings and
 * setup are held by unique_ptr and built once. The crash prompt and the update notice are held by
 * QPointer, rebuilt each time, retired through deleteLater and deleted outright on destruction.
 * Every show except the notice goes through `bringForward`, which spends the stored Activation.
 * Notices are driven by a ViewRefresh that watches the controller's notice and calls `showNotice`
 * on a later loop turn.
 */
#include "Velmorand/views/qt/AppWindows.hpp"

#include <QApplication>

#include "Velmorand/views/qt/CrashReportView.hpp"
#include "Velmorand/views/qt/UpdateReadyView.hpp"
#include "Velmorand/views/qt/ViewText.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace {

// A replaced window goes on a later turn: it may be the one whose button asked for this.
void discard(QPointer<SettingsPanel>& window) {
    // The QPointer is cleared at once, so the caller can store the new window while the old one
    // waits for deletion.
    if (!window) return;
    window->close();
    window->deleteLater();
    window = nullptr;
}

}  // namespace

AppWindows::AppWindows(Ports ports) : ports_(std::move(ports)) {}

AppWindows::~AppWindows() {
    // These QPointers are null if Qt already deleted the windows, and deleting a null pointer does
    // nothing.
    delete crash_.data();
    delete notice_.data();
}

std::unique_ptr<SettingsPanel> AppWindows::makeWindow(QWidget* content, std::string_view title) {
    auto window = std::make_unique<SettingsPanel>(content, ports_.panel);
    window->setWindowTitle(qtText(title));
    return window;
}

void AppWindows::bringForward(SettingsPanel& window) {
    window.show();
    window.raise();
    // std::exchange empties the stored activation, so each token or startup id is used by one
    // window only.
    const Activation activation = std::exchange(activation_, {});
    // Qt's Wayland plugin hands this token to the compositor with the next activation request.
    if (!activation.activationToken.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activation.activationToken));
    // This step is skipped when no X11 hook was given or the window has no native handle yet.
    if (!activation.startupId.empty() && ports_.startupActivation && window.windowHandle())
        ports_.startupActivation(*window.windowHandle(), activation.startupId);
    window.activateWindow();
}

void AppWindows::showSettingsWindow() {
    if (!settings_) {
        settings_ = makeWindow(ports_.settingsContent(), VelmorandCore::localized("Velmorand Settings"));
        // A window sized by its layout would take the smallest of what the page can show.
        settings_->followContentSize();
    }
    bringForward(*settings_);
    // By the next turn the activation has already been spent, so the repeat only shows, raises and
    // activates. It is guarded by this object's lifetime.
    ports_.loop.post(lifetime_.guard([this] {
        if (settings_) bringForward(*settings_);
    }));
}

void AppWindows::showSetupWindow() {
    // There is no setup window unless both hooks exist and setup is not yet finished. The finished
    // check runs on every call.
    if (!ports_.setupContent || !ports_.setupFinished || ports_.setupFinished()) return;
    if (!setup_) {
        // The content receives a close action guarded by this object's lifetime.
        setup_ = makeWindow(ports_.setupContent(lifetime_.guard([this] { closeSetupWindow(); })),
                            VelmorandCore::localized("Set up Velmorand"));
    }
    bringForward(*setup_);
}

void AppWindows::closeSetupWindow() {
    if (setup_) setup_->close();
}

void AppWindows::showCrashPrompt(CrashReporter& reporter) {
    discard(crash_);
    auto* view = new CrashReportView(reporter, lifetime_.guard([this] { closeCrashWindow(); }));
    // release hands the window to the QPointer, which is freed either by `discard` on the next
    // prompt or by the destructor.
    crash_ = makeWindow(view, "Velmorand").release();
    bringForward(*crash_);
}

void AppWindows::closeCrashWindow() {
    if (crash_) crash_->close();
}

void AppWindows::followUpdateNotices(UpdateController& updates) {
    // emplace replaces any ViewRefresh from an earlier call. The explicit schedule shows a notice
    // that is already present without waiting for a change.
    noticeRefresh_.emplace(ports_.loop, [this, &updates] { showNotice(updates); });
    noticeRefresh_->watch(updates.notice());
    noticeRefresh_->schedule();
}

void AppWindows::showNotice(UpdateController& updates) {
    const auto& notice = updates.notice().value();
    // With no notice, the open notice window is only closed. It stays allocated until a later
    // notice replaces it.
    if (!notice) {
        if (notice_) notice_->close();
        return;
    }
    // The same serial with its window still alive is a repeat, so nothing is rebuilt. A notice
    // whose window was deleted is built again.
    if (notice->serial == noticeSerial_ && notice_) return;
    noticeSerial_ = notice->serial;
    discard(notice_);
    auto* view =
        new UpdateReadyView(notice->version, {
                                                 .openDownloadPage = [&updates] { updates.openDownloadPage(); },
                                                 .later = [&updates] { updates.later(); },
                                             });
    auto window = makeWindow(view, updateNoticeTexts(notice->version).title);
    // It comes forward without taking the focus from the app the user is in.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    notice_ = window.release();
    // The notice is shown and raised directly rather than through `bringForward`, so it neither
    // spends the activation nor calls activateWindow.
    notice_->show();
    notice_->raise();
}

bool AppWindows::isActive() const {
    const QWidget* active = QApplication::activeWindow();
    // A null unique_ptr or QPointer never equals the non-null active window, so windows that were
    // never made or were deleted never match.
    return active && (active == settings_.get() || active == setup_.get() || active == crash_ || active == notice_);
}

}  // namespace Velmorand
