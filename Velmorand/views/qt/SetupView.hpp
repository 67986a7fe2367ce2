#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "Platform/DesktopSettings.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/UrlOpener.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/shell/MacSetup.hpp"
#include "Velmorand/views/SetupPage.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

class AppModel;
class SetupPageWidget;

// The content of the first-run setup window: the page of the setup model's current step, redrawn
// when the model or the link changes and once a second while shown, so the slow steps' hints
// come without any other event. Its buttons act on the setup model and the scanner.
class SetupView final : public QWidget {
    Q_OBJECT
public:
    static constexpr VelmorandCore::Seconds refreshInterval{1};

    // All of it outlives the view.
    struct Ports {
        MacSetup& setup;
        PhoneScanner& scanner;
        DesktopSettings& desktopSettings;
        UrlOpener& urls;
        MainLoop& loop;
        std::function<void()> close;    // closes the setup window
        std::function<void()> quit;     // empty: Qt's application quits
        std::function<bool()> hasTray;  // empty: whether Qt finds a system tray
        std::string phoneAppPage;       // where "Get Velmorand for iPhone" leads
    };

    explicit SetupView(Ports ports, QWidget* parent = nullptr);
    // Over the app model's setup, scanner, desktop settings and URL opener; `quit` as in Ports.
    SetupView(AppModel& app, MainLoop& loop, std::function<void()> close, std::function<void()> quit = {},
              QWidget* parent = nullptr);
    ~SetupView() override;

    SetupPageFacts facts() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool askHasTray() const;
    void refresh();
    void act(SetupAction action);
    void startOver();

    Ports ports_;
    SetupPageWidget* page_;
    ViewRefresh viewRefresh_;
    std::optional<TimerId> ticker_;
    bool hasTray_ = true;  // asked again each time the view shows
};

}  // namespace Velmorand
