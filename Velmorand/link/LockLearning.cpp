#include "Velmorand/link/LockLearning.hpp"

#include <utility>

#include "Velmorand/link/LinkSupport.hpp"
#include "VelmorandCore/engine/Journal.hpp"
#include "VelmorandCore/engine/SettingsHealth.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using LinkSupport::wholeNumber;
using VelmorandCore::AdaptiveLockLine;
using VelmorandCore::FastDropState;
using VelmorandCore::IdleLockState;
using VelmorandCore::LockLedger;
using VelmorandCore::PresenceProfile;
using VelmorandCore::SensitivityLearning;
using VelmorandCore::Settings;

namespace {

constexpr std::string_view learningKey = "sensitivityLearning";
constexpr std::string_view presenceKey = "presenceProfile";
constexpr std::string_view fastDropKey = "fastDropState";
constexpr std::string_view fastDropEnabledKey = "fastDropEnabled";
constexpr std::string_view idleLockKey = "idleLockState";
constexpr std::string_view adaptiveLineKey = "adaptiveLockLine";

FastDropState loadFastDropState(const VelmorandCore::KeyValueStore& defaults) {
    auto state = FastDropState::load(defaults, fastDropKey);
    // Only a stored Boolean counts: the text "false" leaves the rule on.
    state.rule.isEnabled = VelmorandCore::storedBool(defaults, fastDropEnabledKey).value_or(true);
    return state;
}

LockLedger loadLedger(const FileStore& files) {
    const auto bytes = files.read(LockLearning::ledgerFile);
    if (!bytes) return {};
    return VelmorandCore::decodeJson<LockLedger>(bytes.value()).value_or(LockLedger{});
}

}  // namespace

LockLearning::LockLearning(Ports ports)
    : ports_(ports),
      learning_(SensitivityLearning::load(ports.defaults, learningKey)),
      presence_(PresenceProfile::load(ports.defaults, presenceKey)),
      fastDropState_(loadFastDropState(ports.defaults)),
      idleLockState_(IdleLockState::load(ports.defaults, idleLockKey)),
      ledger_(loadLedger(ports.files)),
      adaptiveLine_(AdaptiveLockLine::load(ports.defaults, adaptiveLineKey)) {
    seedPresenceFromJournal();
}

void LockLearning::saveLearning() const { learning_.value().save(ports_.defaults, learningKey); }
void LockLearning::savePresence() const { presence_.value().save(ports_.defaults, presenceKey); }
void LockLearning::saveFastDropState() const { fastDropState_.value().save(ports_.defaults, fastDropKey); }
void LockLearning::saveIdleLockState() const { idleLockState_.value().save(ports_.defaults, idleLockKey); }

// An encoding or write error keeps the old file.
void LockLearning::saveLedger() {
    if (const auto bytes = VelmorandCore::encodeJson(ledger_)) (void)ports_.files.replace(ledgerFile, *bytes);
}

void LockLearning::storeLearnedSettings(const Settings& settings) {
    auto& preferences = ports_.preferences;
    preferences.isApplyingLearned = true;
    preferences.setEngine(settings);
    preferences.isApplyingLearned = false;
}

void LockLearning::effectiveSettingsChanged() {
    if (onEffectiveSettingsChange) onEffectiveSettingsChange();
}

Settings LockLearning::effectiveSettings() const {
    return VelmorandCore::SettingsHealth::clamp(ports_.preferences.engine().value(), presence_.value(),
                                                ports_.clock.wall());
}

void LockLearning::applyLevels(std::string_view reason, std::optional<std::uint16_t> lockID) {
    const Settings before = ports_.preferences.engine().value();
    const Settings after = effectiveSettings();
    effectiveSettingsChanged();
    if (after == before) return;
    storeLearnedSettings(after);
    const Date now = ports_.clock.wall();
    learning_.modify([&](SensitivityLearning& learning) {
        learning.noteNudge(before, after, now, SensitivityLearning::Nudge::Reason::safety, lockID);
    });
    saveLearning();
    writeNote("safety: settings adjusted because " + std::string(reason) + ": lock " +
              wholeNumber(before.farThreshold) + " to " + wholeNumber(after.farThreshold) + " dBm, watch " +
              wholeNumber(before.nearThreshold) + " to " + wholeNumber(after.nearThreshold) + " dBm, lock after " +
              wholeNumber(before.farDelay) + " to " + wholeNumber(after.farDelay) + " s");
}

std::optional<double> LockLearning::refreshAdaptiveLockLine(Date now) {
    const auto usual = presence_.value().warnLevelCeiling(now);
    if (!usual) return std::nullopt;
    // Anchored at the stored lock level, not the one in force: the line follows the user's choice.
    const double lock = ports_.preferences.engine().value().farThreshold;
    if (!adaptiveLine_ || AdaptiveLockLine::changed(lock, adaptiveLine_->anchorLock)) {
        adaptiveLine_ = AdaptiveLockLine{.anchorLock = lock, .anchorUsual = *usual};
        adaptiveLine_->save(ports_.defaults, adaptiveLineKey);
    }
    return adaptiveLine_->line(*usual);
}

// Every file error is dropped: a failed rotation leaves the journal growing, a failed append
// loses the line.
void LockLearning::appendJSONLine(std::string_view line, std::string_view file) {
    auto& files = ports_.files;
    if (const auto size = files.size(file); size && VelmorandCore::Journal::needsRotation(size.value())) {
        const auto rotated = VelmorandCore::Journal::rotatedName(file);
        (void)files.remove(rotated);
        (void)files.move(file, rotated);
    }
    std::string bytes(line);
    bytes += '\n';
    (void)files.append(file, bytes);
}

// The debug log's reader splits lines at every break it knows, so the note carries none.
void LockLearning::writeNote(std::string_view text) {
    if (!ports_.preferences.debugLogEnabled().value()) return;
    ports_.debugLog.write("# " + VelmorandCore::oneLine(text));
}

}  // namespace Velmorand
