#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/MainLoop.hpp"
#include "Velmorand/shell/CrashReporter.hpp"
#include "Velmorand/shell/UpdateController.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "Velmorand/views/qt/SettingsPanel.hpp"

namespace Velmorand {

// The app's windows: settings and setup made once and reused (closing hides them), the crash
// prompt and the update notice made anew each time, replacing the one before. Showing one
// brings the app forward with what the desktop handed the request that asked for it.
class AppWindows {
public:
    // What an open or activate request carried that lets its window take the focus.
    struct Activation {
        std::string activationToken;  // Wayland's xdg-activation token
        std::string startupId;        // X11's startup id, its time at the end ("…_TIME1234")
        bool operator==(const Activation&) const = default;
    };

    struct Ports {
        MainLoop& loop;
        SettingsPanel::Actions panel;  // for every window
        std::function<QWidget*()> settingsContent;
        // Setup's gate and its content (given the window's close action); until both are set
        // there is no setup window.
        std::function<bool()> setupFinished;
        std::function<QWidget*(std::function<void()> close)> setupContent;
        // X11 only: hands the window the user time of the request's startup id.
        std::function<void(QWindow& window, std::string_view startupId)> startupActivation;
    };

    explicit AppWindows(Ports ports);
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    // Shows it, and once more on the next loop turn: a window shown while another app
    // activates can end up behind it.
    void showSettingsWindow();
    // Does nothing once setup is finished.
    void showSetupWindow();
    void closeSetupWindow();
    void showCrashPrompt(CrashReporter& reporter);
    void closeCrashWindow();
    // Shows each notice the controller announces and closes it when the controller drops it.
    void followUpdateNotices(UpdateController& updates);

    // The request being handled; the next window shown spends it.
    void setActivation(Activation activation) { activation_ = std::move(activation); }
    // One of the app's windows has the focus.
    bool isActive() const;

    SettingsPanel* settingsWindow() const { return settings_.get(); }
    SettingsPanel* setupWindow() const { return setup_.get(); }
    SettingsPanel* crashWindow() const { return crash_; }
    SettingsPanel* noticeWindow() const { return notice_; }

private:
    std::unique_ptr<SettingsPanel> makeWindow(QWidget* content, std::string_view title);
    void bringForward(SettingsPanel& window);
    void showNotice(UpdateController& updates);

    Ports ports_;
    std::unique_ptr<SettingsPanel> settings_;
    std::unique_ptr<SettingsPanel> setup_;
    QPointer<SettingsPanel> crash_;
    QPointer<SettingsPanel> notice_;
    std::uint64_t noticeSerial_ = 0;
    std::optional<ViewRefresh> noticeRefresh_;
    Activation activation_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
