#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// The phone's copy of the computer's settings. A change the user makes is shown at once, in
// place of the computer's value, until the computer acknowledges its request or it grows
// old, so that a switch does not jump back while the request is on its way.
class SettingsMirror {
public:
    static constexpr Seconds pendingLifetime{3};

    explicit SettingsMirror(std::optional<MacSettingsState> state = std::nullopt) : state_(std::move(state)) {}

    // The state stored under the key; none when it is missing or unreadable.
    static SettingsMirror load(const KeyValueStore& store, std::string_view key);
    // Stores the state (never the pending changes); without a state the store is left as it is.
    void save(KeyValueStore& store, std::string_view key) const;

    // The computer's state with every pending change laid over it.
    std::optional<MacSettingsState> shownState() const;
    // The request to send for the change, recorded as pending; nothing when there is no state
    // yet or the shown state already has it (or has nothing to undo).
    std::optional<SettingsRequest> request(const SettingsChange& change, Date now);
    SettingsRequest refreshRequest();
    // A state just decoded from the computer: it ends every change it acknowledges.
    void receive(MacSettingsState state);
    // Ends the changes asked for pendingLifetime or longer ago.
    void expire(Date now);
    void clearPending() { pending_.clear(); }
    bool hasPending() const { return !pending_.empty(); }

    // As the computer sent it, without pending changes.
    const std::optional<MacSettingsState>& state() const { return state_; }
    // The sequence number of the last request; 0 only before the first.
    std::uint8_t lastSeq() const { return lastSeq_; }

    bool operator==(const SettingsMirror&) const = default;

private:
    // One pending change per setting, in the order of the change's alternatives.
    enum class Slot : std::uint8_t { paused, lockLevel, lockNotice, learn, undo };
    static_assert(static_cast<std::size_t>(Slot::undo) + 1 == std::variant_size_v<decltype(SettingsChange::value)>);
    struct Pending {
        SettingsChange change;
        std::uint8_t seq = 0;
        Date at;
        bool operator==(const Pending&) const = default;
    };

    static Slot slotOf(const SettingsChange& change) { return static_cast<Slot>(change.value.index()); }
    std::uint8_t nextSeq();

    std::optional<MacSettingsState> state_;
    std::map<Slot, Pending> pending_;
    std::uint8_t lastSeq_ = 0;
};

}  // namespace VelmorandCore
