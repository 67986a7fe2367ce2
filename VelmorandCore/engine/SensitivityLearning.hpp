#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// Automatic changes of the engine settings, the answers that may cause them, and their undo.
class SensitivityLearning {
public:
    static constexpr int minimumWrongAnswers = 2;
    static constexpr Seconds answerWindow = oneDay;
    static constexpr double step = 3;
    static constexpr Seconds nudgeSpacing = oneDay;
    static constexpr double lowestLockLevel = -90;
    static constexpr Seconds undoPause = oneWeek;
    static constexpr std::size_t maxEntries = 50;

    struct Entry {
        std::uint16_t lockID = 0;
        Date at;
        LockVerdict verdict = LockVerdict::mistake;

        bool operator==(const Entry&) const = default;
        Json toJson() const;
        static Entry fromJson(const Json& value);
    };

    struct Nudge {
        enum class Reason { feedback, safety };

        Date at;
        Settings before;
        Settings after;
        std::optional<Reason> reason;
        std::optional<std::uint16_t> retractsLockID;

        bool operator==(const Nudge&) const = default;
        Json toJson() const;
        static Nudge fromJson(const Json& value);
    };

    std::vector<Entry> entries;
    std::optional<Date> baseline;
    std::optional<Date> lastNudgeAt;
    std::optional<Nudge> lastNudge;
    std::optional<Date> pausedUntil;

    bool operator==(const SensitivityLearning&) const = default;

    void record(std::uint16_t lockID, Date at, LockVerdict verdict);
    std::optional<Settings> evaluate(const Settings& settings, Date now);
    void noteNudge(const Settings& before, const Settings& after, Date at, std::optional<Nudge::Reason> reason,
                   std::optional<std::uint16_t> retractsLockID);
    void forgetNudge(Date at);
    std::optional<Nudge> activeNudge(const Settings& settings, Date now) const;
    std::optional<Settings> undoNudge(const Settings& settings, Date now);

    static SensitivityLearning load(const KeyValueStore& store, std::string_view key);
    void save(KeyValueStore& store, std::string_view key) const;

    Json toJson() const;
    static SensitivityLearning fromJson(const Json& value);
};

template <>
struct EnumTable<SensitivityLearning::Nudge::Reason> {
    using Reason = SensitivityLearning::Nudge::Reason;
    static constexpr TextCase<Reason> cases[] = {{Reason::feedback, "feedback"}, {Reason::safety, "safety"}};
};

}  // namespace VelmorandCore
