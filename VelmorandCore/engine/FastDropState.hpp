#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "VelmorandCore/engine/LearnedAdjustment.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// The fast-drop rule in force and the last change that learning made to it, which the user
// can take back for a day. Learning only makes the rule less eager.
struct FastDropState {
    struct Adjustment {
        Date at;
        FastDropRule before;
        FastDropRule after;
        std::uint16_t lockID = 0;  // the lock whose answer caused the change

        bool operator==(const Adjustment&) const = default;

        Json toJson() const;
        static Adjustment fromJson(const Json& value);
    };

    static constexpr double learningStep = 2;  // dB
    static constexpr double maximumDrop = 40;  // dB; learning never sets more
    static constexpr Seconds undoSpan = learnedUndoSpan;

    FastDropRule rule = FastDropRule::standard();
    std::optional<Adjustment> lastAdjustment;

    // The rule with its drop raised by a step, or to just above an observed fall; at most 40.
    static FastDropRule raisedDrop(const FastDropRule& rule, bool step, std::optional<double> observedFall);

    // Raises the drop and records the change; gives the increase in dB, 0 when nothing
    // changed. A non-finite date changes nothing: the change could never be stored.
    double raise(bool step, std::optional<double> observedFall, std::uint16_t lockID, Date date);

    // The last adjustment while it is in force and less than a day old at `now`.
    std::optional<Adjustment> undoableAdjustment(Date now) const;
    // Takes the undoable adjustment back and gives its lock id.
    std::optional<std::uint16_t> undo(Date now);

    // How far the smoothed signal of a trace had fallen from its peak by its end; nothing
    // when the text is not a trace or holds no smoothed signal.
    static std::optional<double> observedFall(std::string_view trace);

    bool operator==(const FastDropState&) const = default;

    Json toJson() const;
    static FastDropState fromJson(const Json& value);

    static FastDropState load(const KeyValueStore& store, std::string_view key);
    void save(KeyValueStore& store, std::string_view key) const;
};

}  // namespace VelmorandCore
