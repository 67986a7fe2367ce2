#pragma once

#include "Platform/LoginItem.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/reports/TrustedNetworks.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The user's settings, read once from the user-defaults store at construction and written back
// on every assignment, also of an unchanged value; observers hear only of changes. Start at
// login is the app's login item rather than a stored value.
class Preferences {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    Preferences(VelmorandCore::KeyValueStore& defaults, LoginItem& loginItem);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const Observable<bool>& showMenuBarIcon() const { return showMenuBarIcon_; }
    const Observable<VelmorandCore::Settings>& engine() const { return engine_; }
    const Observable<bool>& allowExternalPause() const { return allowExternalPause_; }
    const Observable<VelmorandCore::TrustedNetworks>& trustedNetworks() const { return trustedNetworks_; }
    const Observable<bool>& lockNoticeEnabled() const { return lockNoticeEnabled_; }
    const Observable<bool>& debugLogEnabled() const { return debugLogEnabled_; }
    const Observable<bool>& startAtLogin() const { return startAtLogin_; }

    void setShowMenuBarIcon(bool value);
    // Stores the settings as JSON (nothing when they cannot be encoded), then calls
    // onEngineChange and, unless learned levels are being applied, onManualEngineChange.
    void setEngine(const VelmorandCore::Settings& value);
    void setAllowExternalPause(bool value);
    void setTrustedNetworks(VelmorandCore::TrustedNetworks value);
    void setLockNoticeEnabled(bool value);
    void setDebugLogEnabled(bool value);
    void setStartAtLogin(bool value);

    // Stores trustedNetworks as JSON; nothing is written when it cannot be encoded.
    void saveTrustedNetworks();
    // Brings the login item in line with startAtLogin. When that fails the switch takes the
    // login item's real state, through its setter, so observers see it flip back.
    void applyStartAtLogin();

    VelmorandCore::Callback<void(const VelmorandCore::Settings&)> onEngineChange;
    VelmorandCore::Callback<void()> onManualEngineChange;
    // Set by learning around its writes of learned levels into the engine settings.
    bool isApplyingLearned = false;

private:
    void setStoredBool(Observable<bool>& property, const char* key, bool value);

    VelmorandCore::KeyValueStore& defaults_;
    LoginItem& loginItem_;
    Observable<bool> showMenuBarIcon_{true};
    Observable<VelmorandCore::Settings> engine_;
    Observable<bool> allowExternalPause_{false};
    Observable<VelmorandCore::TrustedNetworks> trustedNetworks_;
    Observable<bool> lockNoticeEnabled_{true};
    Observable<bool> debugLogEnabled_{false};
    Observable<bool> startAtLogin_{false};
};

// The stored "idleRuleEnabled" when it is a Boolean, else true. Nothing in the app writes it.
bool isIdleRuleEnabled(const VelmorandCore::KeyValueStore& defaults);

}  // namespace Velmorand
