/*
 * Wires the settings page to the app. Each section factory is a lambda that builds its widget on
 * demand, under the parent the page passes in. The lambdas capture the model, the loop and the
 * ports by reference. The view is built last and takes the factories, the setup-finished
 * observable and the quit callback.
 */
#include "Velmorand/views/qt/SettingsPage.hpp"

#include <QString>
#include <utility>

#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/shell/BuildSettings.hpp"
#include "Velmorand/views/LockDistance.hpp"
#include "Velmorand/views/NeedsYouSectionPresenter.hpp"
#include "Velmorand/views/qt/DeveloperTools.hpp"
#include "Velmorand/views/qt/ForgetPhoneRow.hpp"
#include "Velmorand/views/qt/MissedLockRow.hpp"
#include "Velmorand/views/qt/NeedsYouSection.hpp"
#include "Velmorand/views/qt/ProblemReportRowView.hpp"
#include "Velmorand/views/qt/SignalSection.hpp"
#include "Velmorand/views/qt/SoFarSection.hpp"
#include "Velmorand/views/qt/UpdatesSection.hpp"

namespace Velmorand {

SettingsView* makeSettingsPage(AppModel& model, MainLoop& loop, std::function<void()> quit) {
    const auto& ports = model.ports();
    SettingsView::Sections sections{
        .needsYou =
            [&model, &loop](QWidget* parent) {
                // The desktop check reads XDG_CURRENT_DESKTOP each time the section is made; when
                // the variable is unset, qgetenv yields an empty string for isGnome.
                return new NeedsYouSection(
                    model, {.loop = loop, .desktop = model.ports().desktopSettings},
                    {.gnome = NeedsYouSectionPresenter::isGnome(qgetenv("XDG_CURRENT_DESKTOP").toStdString())}, parent);
            },
        .missedLock =
            [&model](QWidget* parent) {
                // The row gets its wording for a lock level through this function rather than
                // calling LockDistance itself.
                return new MissedLockRow(model, parent,
                                         [](double level) { return LockDistance::distancePhrase(level); });
            },
        .soFar = [&model, &loop](QWidget* parent) { return new SoFarSection(model, loop, parent); },
        .problemReport =
            [&model, &loop](QWidget* parent) {
                // The support address comes from the build settings, so the report row needs no
                // port for it.
                return new ProblemReportRowView(loop, model.problemReport(), BuildSettings::supportMailbox(), parent);
            },
        .forgetPhone = [&model, &loop](QWidget* parent) { return new ForgetPhoneRow(model, loop, parent); },
        .developerTools =
            [&model, &loop, &ports](QWidget* parent) {
                // The tools receive two callbacks: one shows the heads-up card's test card, and
                // one builds a signal section under whichever widget the tools choose.
                return new DeveloperTools(
                    model, {.loop = loop, .clipboard = ports.clipboard},
                    {.showTestCard = [&model] { model.headsUpCard().showTestCard(); },
                     .signalSection = [&model](QWidget* under) { return new SignalSection(model, under); }},
                    parent);
            },
        .updates =
            [&model, &loop, &ports](QWidget* parent) {
                // The time-of-day formatter is built from the locale and time-zone ports when the
                // section is made, not when the page is.
                return new UpdatesSection(model, {.loop = loop, .urls = ports.urls},
                                          {.version = ports.version,
                                           .build = ports.build,
                                           .downloadPage = std::string(BuildSettings::downloadPage()),
                                           .licensesFile = UpdatesSection::licensesBesideProgram(),
                                           .timeOfDay = shortTimeFormatter(ports.locale, ports.timeZone)},
                                          parent);
            },
    };
    // The view picks the setup gate or the form from the finished observable. Quit and the
    // sections are moved in, so the view holds its own copies.
    return new SettingsView(model, model.setup().finished(),
                            {.showSetupWindow = [&model] { model.showSetupWindow(); },
                             .quit = std::move(quit),
                             .sections = std::move(sections)});
}

}  // namespace Velmorand
