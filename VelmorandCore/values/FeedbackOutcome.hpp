#pragma once

#include <cstdint>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// What the computer did with the user's answer on a lock; sent back to the phone.
struct FeedbackOutcome {
    enum class Case {
        thanks,
        movedFarther,  // carries `by`, in dB
        alreadyFarEnough,
        noReading,
        unchanged,
        testNotice,
        notApplied,
        warningLater,
        undone,
        cannotUndo,
        warningUndone,
        cannotUndoWarning,
    };

    Case kind = Case::thanks;
    std::int64_t by = 0;  // meaningful for movedFarther only

    static constexpr FeedbackOutcome of(Case kind) { return FeedbackOutcome{kind, 0}; }
    static constexpr FeedbackOutcome movedFarther(std::int64_t by) { return FeedbackOutcome{Case::movedFarther, by}; }

    constexpr bool operator==(const FeedbackOutcome& other) const {
        return kind == other.kind && (kind != Case::movedFarther || by == other.by);
    }

    // Whether the phone is told about this outcome after an answer.
    bool isWorthSending() const;

    // The code of the case on the wire, from its table.
    std::uint8_t wireCode() const;

    // Keyed form: an object whose only known key is the case name,
    // {"thanks":{}} or {"movedFarther":{"by":4}}.
    Json toJson() const;
    static FeedbackOutcome fromJson(const Json& value);  // throws DecodeError
};

// The text is the case name, the key of the stored form. The wire code follows the
// declaration order for the first seven cases only.
template <>
struct EnumTable<FeedbackOutcome::Case> {
    using Case = FeedbackOutcome::Case;
    static constexpr TextRawCase<Case> cases[] = {
        {Case::thanks, "thanks", 1},
        {Case::movedFarther, "movedFarther", 2},
        {Case::alreadyFarEnough, "alreadyFarEnough", 3},
        {Case::noReading, "noReading", 4},
        {Case::unchanged, "unchanged", 5},
        {Case::testNotice, "testNotice", 6},
        {Case::notApplied, "notApplied", 7},
        {Case::warningLater, "warningLater", 10},
        {Case::undone, "undone", 8},
        {Case::cannotUndo, "cannotUndo", 9},
        {Case::warningUndone, "warningUndone", 11},
        {Case::cannotUndoWarning, "cannotUndoWarning", 12},
    };
};

}  // namespace VelmorandCore
