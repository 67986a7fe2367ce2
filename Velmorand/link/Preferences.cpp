#include "Velmorand/link/Preferences.hpp"

#include "VelmorandCore/support/StoredJson.hpp"

namespace Velmorand {

using VelmorandCore::Settings;
using VelmorandCore::TrustedNetworks;

namespace {

constexpr const char* showMenuBarIconKey = "showMenuBarIcon";
constexpr const char* engineKey = "engineSettings";
constexpr const char* allowExternalPauseKey = "allowExternalPause";
constexpr const char* trustedNetworksKey = "trustedNetworks";
constexpr const char* lockNoticeEnabledKey = "lockNoticeEnabled";
constexpr const char* debugLogEnabledKey = "debugLogEnabled";

}  // namespace

Preferences::Preferences(VelmorandCore::KeyValueStore& defaults, LoginItem& loginItem)
    : defaults_(defaults), loginItem_(loginItem) {
    // Reading fills the properties and runs nothing else, but it does write the store: the keys
    // nothing reads and the debug-log switch are removed on the way, before the resets at the
    // end write the engine settings three times.
    defaults_.remove("autoLockEnabled");  // nothing reads it any more
    showMenuBarIcon_.set(VelmorandCore::storedBool(defaults_, showMenuBarIconKey).value_or(true));
    // The debug log is off at every launch, whatever it was before.
    defaults_.remove(debugLogEnabledKey);
    debugLogEnabled_.set(false);
    lockNoticeEnabled_.set(VelmorandCore::storedBool(defaults_, lockNoticeEnabledKey).value_or(true));
    allowExternalPause_.set(VelmorandCore::coercedBool(defaults_, allowExternalPauseKey));
    trustedNetworks_.set(VelmorandCore::loadJson(defaults_, trustedNetworksKey, TrustedNetworks{}));
    defaults_.remove("lockMethod");
    defaults_.remove("learnFromFeedback");
    startAtLogin_.set(loginItem_.isEnabled());
    const auto stored = VelmorandCore::loadJson(defaults_, engineKey, Settings::macDefault());
    engine_.set(stored.isValid() ? stored : Settings::macDefault());

    // A stored lock delay, reconnect wait or unlock grace never survives a restart: each is
    // reset by an assignment of its own, so the engine settings are written three times.
    const auto standard = Settings::standard();
    auto reset = engine_.value();
    reset.farDelay = standard.farDelay;
    setEngine(reset);
    reset.reconnectWait = standard.reconnectWait;
    setEngine(reset);
    reset.unlockGrace = standard.unlockGrace;
    setEngine(reset);
}

// Written before the observers hear of it, so that one reading the store finds the new value.
void Preferences::setStoredBool(Observable<bool>& property, const char* key, bool value) {
    VelmorandCore::setBool(defaults_, key, value);
    property.set(value);
}

void Preferences::setShowMenuBarIcon(bool value) { setStoredBool(showMenuBarIcon_, showMenuBarIconKey, value); }

void Preferences::setAllowExternalPause(bool value) {
    setStoredBool(allowExternalPause_, allowExternalPauseKey, value);
}

void Preferences::setLockNoticeEnabled(bool value) { setStoredBool(lockNoticeEnabled_, lockNoticeEnabledKey, value); }

void Preferences::setDebugLogEnabled(bool value) { setStoredBool(debugLogEnabled_, debugLogEnabledKey, value); }

void Preferences::setEngine(const Settings& value) {
    VelmorandCore::saveJson(defaults_, engineKey, value);  // a non-finite value stores nothing
    engine_.set(value);
    if (onEngineChange) onEngineChange(engine_.value());
    if (!isApplyingLearned && onManualEngineChange) onManualEngineChange();
}

void Preferences::setTrustedNetworks(TrustedNetworks value) {
    VelmorandCore::saveJson(defaults_, trustedNetworksKey, value);
    trustedNetworks_.set(std::move(value));
}

void Preferences::saveTrustedNetworks() {
    VelmorandCore::saveJson(defaults_, trustedNetworksKey, trustedNetworks_.value());
}

void Preferences::setStartAtLogin(bool value) {
    startAtLogin_.set(value);
    applyStartAtLogin();
}

void Preferences::applyStartAtLogin() {
    const bool wanted = startAtLogin_.value();
    if (wanted == loginItem_.isEnabled()) return;
    const auto failure = wanted ? loginItem_.enable() : loginItem_.disable();
    if (!failure) return;  // the switch keeps the asked value
    setStartAtLogin(loginItem_.isEnabled());
}

bool isIdleRuleEnabled(const VelmorandCore::KeyValueStore& defaults) {
    return VelmorandCore::storedBool(defaults, "idleRuleEnabled").value_or(true);
}

}  // namespace Velmorand
