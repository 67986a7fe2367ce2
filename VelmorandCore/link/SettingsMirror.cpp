#include "VelmorandCore/link/SettingsMirror.hpp"

#include <variant>

#include "VelmorandCore/support/StoredJson.hpp"

namespace VelmorandCore {
namespace {

// Lays one pending change over the shown state; each change touches its own field.
struct Overlay {
    MacSettingsState& shown;
    void operator()(const SettingsChange::Paused& c) const { shown.paused = c.value; }
    void operator()(const SettingsChange::LockLevel& c) const { shown.lockLevel = c.level; }
    void operator()(const SettingsChange::LockNotice& c) const { shown.lockNotice = c.value; }
    void operator()(const SettingsChange::LearnFromFeedback& c) const { shown.learnFromFeedback = c.value; }
    void operator()(const SettingsChange::UndoLearned&) const { shown.learnedChangeAt.reset(); }
};

// The change of the same setting that the shown state already satisfies; nothing for an
// undo while there is a learned change to take back.
struct Satisfied {
    const MacSettingsState& shown;
    std::optional<SettingsChange> operator()(const SettingsChange::Paused&) const {
        return SettingsChange{SettingsChange::Paused{shown.paused}};
    }
    std::optional<SettingsChange> operator()(const SettingsChange::LockLevel&) const {
        return SettingsChange{SettingsChange::LockLevel{shown.lockLevel}};
    }
    std::optional<SettingsChange> operator()(const SettingsChange::LockNotice&) const {
        return SettingsChange{SettingsChange::LockNotice{shown.lockNotice}};
    }
    std::optional<SettingsChange> operator()(const SettingsChange::LearnFromFeedback&) const {
        return SettingsChange{SettingsChange::LearnFromFeedback{shown.learnFromFeedback}};
    }
    std::optional<SettingsChange> operator()(const SettingsChange::UndoLearned&) const {
        if (shown.learnedChangeAt) return std::nullopt;
        return SettingsChange{SettingsChange::UndoLearned{}};
    }
};

}  // namespace

SettingsMirror SettingsMirror::load(const KeyValueStore& store, std::string_view key) {
    const auto bytes = store.data(key);
    return SettingsMirror(bytes ? decodeJson<MacSettingsState>(*bytes) : std::nullopt);
}

void SettingsMirror::save(KeyValueStore& store, std::string_view key) const {
    if (state_) saveJson(store, key, *state_);
}

std::optional<MacSettingsState> SettingsMirror::shownState() const {
    if (!state_) return std::nullopt;
    MacSettingsState shown = *state_;
    for (const auto& [slot, pending] : pending_) std::visit(Overlay{shown}, pending.change.value);
    return shown;
}

std::optional<SettingsRequest> SettingsMirror::request(const SettingsChange& change, Date now) {
    const auto shown = shownState();
    if (!shown || std::visit(Satisfied{*shown}, change.value) == change) return std::nullopt;
    const std::uint8_t seq = nextSeq();
    pending_.insert_or_assign(slotOf(change), Pending{change, seq, now});
    return SettingsRequest{seq, SettingsRequest::Kind::change(change)};
}

SettingsRequest SettingsMirror::refreshRequest() { return {nextSeq(), SettingsRequest::Kind::refresh()}; }

void SettingsMirror::receive(MacSettingsState state) {
    const std::uint8_t acked = state.ackedSeq;
    state_ = std::move(state);
    if (acked == 0) return;  // the computer has had no request since it started
    // Sequence numbers wrap, so "acknowledged" means up to 127 steps at or after the pending one.
    std::erase_if(pending_, [acked](const auto& entry) {
        return static_cast<std::int8_t>(static_cast<std::uint8_t>(acked - entry.second.seq)) >= 0;
    });
}

void SettingsMirror::expire(Date now) {
    // A change dated after now is kept; one with an undefined age is not.
    std::erase_if(pending_, [now](const auto& entry) { return !(now - entry.second.at < pendingLifetime); });
}

std::uint8_t SettingsMirror::nextSeq() {
    lastSeq_ = static_cast<std::uint8_t>(lastSeq_ + 1);
    if (lastSeq_ == 0) lastSeq_ = 1;  // 0 means no request to the computer
    return lastSeq_;
}

}  // namespace VelmorandCore
