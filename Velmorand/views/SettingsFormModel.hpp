#pragma once

#include <string>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/shell/PhoneStatusLabel.hpp"
#include "Velmorand/views/SettingsStatus.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "VelmorandCore/link/PageVisibility.hpp"

namespace Velmorand {

// What the settings form shows of the app's state, and the form's own actions. The form keeps
// no settings: every value is read from the app's controllers and written back to them.
class SettingsFormModel {
public:
    struct Face {
        VelmorandCore::MacPageVisibility visibility{false};
        std::string phoneHeader;
        PhoneStatusLabel status;
        bool showsPairButton = false;
        bool pairEnabled = false;
        bool showsForgetRow = false;
        bool lockNotice = false;
        bool startAtLogin = false;
        bool showMenuBarIcon = false;
        bool operator==(const Face&) const = default;
    };

    explicit SettingsFormModel(AppModel& app) : app_(app) {}

    Face face() const;
    SettingsStatusFacts statusFacts() const;
    void watch(ViewRefresh& refresh) const;

    void pair() { app_.scanner().startPairing(); }
    void setLockNotice(bool on) { app_.preferences().setLockNoticeEnabled(on); }
    void setStartAtLogin(bool on) { app_.preferences().setStartAtLogin(on); }
    // Hiding the icon waits for the user's yes; showing it does not.
    void showMenuBarIcon() { app_.preferences().setShowMenuBarIcon(true); }
    void hideMenuBarIcon() { app_.preferences().setShowMenuBarIcon(false); }
    // When the form comes on screen or one of the app's windows becomes active: an automatic
    // check, unless an update waits to be installed or a check runs already.
    void checkForUpdatesSilently();

private:
    AppModel& app_;
};

}  // namespace Velmorand
