#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/sim/SimCardWindow.hpp"
#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimDesktopSettings.hpp"
#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimNetworkInfo.hpp"
#include "Platform/sim/SimReportFiles.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/AppModel.hpp"

namespace Velmorand {

// What differs between launches of the simulated app.
struct SimulatedLaunch {
    AppModel::Windows windows;
    std::vector<std::string> arguments;
    std::shared_ptr<SimCrashReportFolder> crashReports = std::make_shared<SimCrashReportFolder>();
    bool paired = true;                           // by an earlier run; else this is the first launch
    std::string phoneName = "Phone";              // what the phone calls itself
    Updater* updater = nullptr;                   // none: no update checks
    std::function<void(SimWorld&)> beforeLaunch;  // what earlier runs left in the world
    CardWindow* screenCard = nullptr;             // where the card shows on a screen too; none: only in the transcript
};

// The whole app on the simulated computer, with a phone that walks away and comes back: the
// user works at the desk with the phone near, leaves with it at `awayAt` and is back at
// `backAt`, where they unlock the screen. Nothing is written outside the world. Whoever runs it
// decides the pace: the desktop demo moves the world on with the wall clock, the headless demo
// runs it through at once.
class SimulatedApp {
public:
    static constexpr int nearRssi = -50;
    static constexpr int awayRssi = -85;
    static constexpr VelmorandCore::Seconds awayAt{30};
    static constexpr VelmorandCore::Seconds backAt{90};
    static constexpr VelmorandCore::Seconds demoLength{120};

    explicit SimulatedApp(SimulatedLaunch launch = {});
    SimulatedApp(const SimulatedApp&) = delete;
    SimulatedApp& operator=(const SimulatedApp&) = delete;

    void runFor(VelmorandCore::Seconds span) { world_.runFor(span); }
    SimWorld& world() { return world_; }
    AppModel& app() { return *app_; }
    SimSessionLock& session() { return session_; }

private:
    // The card the app model drives: a line of the transcript each time, and on the screen too
    // when there is one; its button there counts as the user's press.
    class ShownCard final : public CardWindow {
    public:
        ShownCard(SimCardWindow& sim, CardWindow* screen) : sim_(sim), screen_(screen) {}
        void show(const VelmorandCore::MacWarningCard& card) override;
        void hide() override;
        void announce(std::string_view text) override;
        int screenCount() const override { return sim_.screenCount(); }
        void setImHere(std::function<void()> pressed) override;

    private:
        SimCardWindow& sim_;
        CardWindow* screen_;
    };

    void script();

    SimWorld world_;
    SimCentral central_{world_};
    SimSessionLock session_{world_};
    SimCardWindow card_{world_};
    std::unique_ptr<ShownCard> shownCard_;
    SimIdleTime idle_{world_};
    SimKeepAwake keepAwake_{world_};
    SimNetworkInfo network_{world_};
    SimMailComposer mail_{world_};
    SimUrlOpener urls_{world_};
    SimFileRevealer revealer_{world_};
    SimDesktopSettings desktopSettings_{world_};
    SimReportFiles reportFiles_;
    SimClipboard clipboard_{world_};
    std::shared_ptr<SimPhone> phone_;
    std::unique_ptr<VelmorandCore::KeyValueStore> defaults_;
    std::unique_ptr<AppModel> app_;
    bool atDesk_ = true;
};

// Runs the demo through in virtual time and gives the world's transcript.
std::string headlessDemoTranscript();

}  // namespace Velmorand
