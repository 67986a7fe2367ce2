/*
 * Renders the learned state as compact text for the report. Each of overload builds a record of
 * the form "Type(name: value, ...)" out of nested records, lists and optionals. number and date
 * fall back to "?" when a value cannot be written. cut caps a text at maxLength characters and
 * adds an ellipsis.
 */
#include "Velmorand/shell/ReportDump.hpp"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "VelmorandCore/support/Numbers.hpp"

namespace Velmorand::ReportDump {

namespace {

using VelmorandCore::Date;
using VelmorandCore::FastDropRule;
using VelmorandCore::PresenceProfile;
using VelmorandCore::SensitivityLearning;
using VelmorandCore::Settings;

using Field = std::pair<std::string_view, std::string>;

// For example, type "Rule" with the single field drop "6" gives "Rule(drop: 6)", and no fields
// give "Rule()".
std::string record(std::string_view type, std::initializer_list<Field> fields) {
    std::string text(type);
    text += '(';
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (!first) text += ", ";
        first = false;
        text.append(name).append(": ").append(value);
    }
    return text + ')';
}

template <class T, class Render>
std::string optional(const std::optional<T>& value, Render render) {
    // An absent value reads "none".
    return value ? render(*value) : std::string("none");
}

template <class T, class Render>
std::string list(const std::vector<T>& items, Render render) {
    // Items are joined by ", " inside brackets: two items give "[a, b]" and none give "[]".
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + render(items[i]);
    return text + ']';
}

std::string flag(bool value) { return value ? "true" : "false"; }
// Lock ids print as plain decimal integers.
std::string whole(std::uint16_t value) { return std::to_string(value); }
std::string dateOf(Date value) { return date(value); }

std::string settings(const Settings& s) {
    return record("Settings", {{"nearThreshold", number(s.nearThreshold)},
                               {"farThreshold", number(s.farThreshold)},
                               {"armDelay", number(s.armDelay)},
                               {"farDelay", number(s.farDelay)},
                               {"reconnectWait", number(s.reconnectWait)},
                               {"unlockGrace", number(s.unlockGrace)}});
}

std::string rule(const FastDropRule& r) {
    return record("FastDropRule",
                  {{"isEnabled", flag(r.isEnabled)}, {"drop", number(r.drop)}, {"floor", number(r.floor)}});
}

std::string sample(const PresenceProfile::Sample& s) {
    return record("Sample", {{"at", date(s.at)}, {"signal", number(s.signal)}, {"lockID", optional(s.lockID, whole)}});
}

std::string entry(const SensitivityLearning::Entry& e) {
    // Any verdict other than good reads "mistake".
    const auto verdict = e.verdict == VelmorandCore::LockVerdict::good ? "good" : "mistake";
    return record("Entry", {{"lockID", whole(e.lockID)}, {"at", date(e.at)}, {"verdict", verdict}});
}

std::string nudge(const SensitivityLearning::Nudge& n) {
    const auto reason = [](SensitivityLearning::Nudge::Reason r) { return std::string(VelmorandCore::toText(r)); };
    // A nudge nests the full settings from before and after it, so one nudge expands into two
    // Settings records.
    return record("Nudge", {{"at", date(n.at)},
                            {"before", settings(n.before)},
                            {"after", settings(n.after)},
                            {"reason", optional(n.reason, reason)},
                            {"retractsLockID", optional(n.retractsLockID, whole)}});
}

}  // namespace

std::string number(double value) {
    // NaN and infinity read "?"; every finite value goes through the shortest formatting.
    if (!std::isfinite(value)) return "?";
    return VelmorandCore::formatShortest(value);
}

// A date the ISO 8601 formatter cannot write reads "?".
std::string date(Date value) { return VelmorandCore::iso8601Text(value).value_or("?"); }

std::string cut(std::string text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that does not continue one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // characters is the index of the character that starts at byte i. When it equals
        // maxLength, this byte begins the first character past the limit, so resizing to i keeps
        // exactly maxLength whole characters and never splits a multi-byte one.
        if (characters++ == maxLength) {
            text.resize(i);
            return text + "…";
        }
    }
    // A text of maxLength characters or fewer comes back unchanged, with no ellipsis.
    return text;
}

std::string of(const SensitivityLearning& value) {
    // Fields appear in this fixed order. Absent dates and an absent nudge read "none", and an
    // empty entry list reads "[]".
    return record("SensitivityLearning", {{"entries", list(value.entries, entry)},
                                          {"baseline", optional(value.baseline, dateOf)},
                                          {"lastNudgeAt", optional(value.lastNudgeAt, dateOf)},
                                          {"lastNudge", optional(value.lastNudge, nudge)},
                                          {"pausedUntil", optional(value.pausedUntil, dateOf)}});
}

std::string of(const PresenceProfile& value) {
    return record("PresenceProfile", {{"unlockSamples", list(value.unlockSamples, sample)},
                                      {"mistakes", list(value.mistakes, sample)},
                                      {"warningMistakes", list(value.warningMistakes, sample)},
                                      {"ignoreBefore", optional(value.ignoreBefore, dateOf)}});
}

std::string of(const VelmorandCore::FastDropState& value) {
    // Each adjustment shows its rule before and after as nested FastDropRule records.
    const auto adjustment = [](const VelmorandCore::FastDropState::Adjustment& a) {
        return record(
            "Adjustment",
            {{"at", date(a.at)}, {"before", rule(a.before)}, {"after", rule(a.after)}, {"lockID", whole(a.lockID)}});
    };
    return record("FastDropState",
                  {{"rule", rule(value.rule)}, {"lastAdjustment", optional(value.lastAdjustment, adjustment)}});
}

std::string of(const VelmorandCore::IdleLockState& value) {
    // Here the before and after values are plain numbers, written with number, so a NaN among them
    // reads "?".
    const auto adjustment = [](const VelmorandCore::IdleLockState::Adjustment& a) {
        return record("Adjustment", {{"at", date(a.at)},
                                     {"before", number(a.before)},
                                     {"after", number(a.after)},
                                     {"lockID", whole(a.lockID)}});
    };
    return record("IdleLockState",
                  {{"drop", number(value.drop)}, {"lastAdjustment", optional(value.lastAdjustment, adjustment)}});
}

}  // namespace Velmorand::ReportDump
