/*
 * Declares the phone's follow-up notification after a lock answer was applied, the buttons it may
 * carry, and the frame by which the phone sends Keep or an early-warning Undo back to the
 * computer. LockFollowUp::make builds the notification from a FeedbackOutcome.
 * FollowUpActions::forFollowUp then picks the button set from that notification and the computer's
 * protocol version, and categoryIdentifier gives the set's optional category string.
 * FollowUpAnswerMessage is a VersionedFrame that isSupported accepts only for peers at protocol
 * version 11 or later. Its answer byte uses the raw codes of its EnumTable.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"

namespace VelmorandCore {

// What a follow-up's Keep or Undo concerns.
enum class FollowUpSubject : std::uint8_t { lockDistance, earlyWarning };

// Raw codes of the subject: lock distance is 1 and early warning is 2, so no case maps to 0.
template <>
struct EnumTable<FollowUpSubject> {
    static constexpr RawCase<FollowUpSubject> cases[] = {
        {FollowUpSubject::lockDistance, 1},
        {FollowUpSubject::earlyWarning, 2},
    };
};

// The phone's follow-up notification after its answer on a lock was applied.
struct LockFollowUp {
    static constexpr std::string_view undoCategory = "com.velmorand.ios.locked.followup";
    static constexpr std::string_view keepDistanceCategory = "com.velmorand.ios.locked.followup.keep.distance";
    static constexpr std::string_view keepWarningCategory = "com.velmorand.ios.locked.followup.keep.warning";
    static constexpr std::string_view undoAction = "com.velmorand.ios.locked.undo";
    static constexpr std::string_view keepAction = "com.velmorand.ios.locked.keep";
    static constexpr std::string_view undoWarningAction = "com.velmorand.ios.locked.undo.warning";

    std::string title;
    std::string body;
    bool offersUndo = false;
    std::optional<FollowUpSubject> subject;

    bool operator==(const LockFollowUp&) const = default;

    // Nothing for `thanks`.
    static std::optional<LockFollowUp> make(const FeedbackOutcome& outcome);

    static const LockFollowUp& undoUnreachable();
    static const LockFollowUp& warningUndoUnreachable();
    static std::string_view undoTitle();
    static std::string_view keepTitle();
};

// The buttons a follow-up carries.
struct FollowUpActions {
    enum class Kind : std::uint8_t { undoAndKeep, none, undo };

    Kind kind = Kind::none;
    FollowUpSubject subject = FollowUpSubject::lockDistance;  // for undoAndKeep only

    static constexpr FollowUpActions undoAndKeep(FollowUpSubject subject) { return {Kind::undoAndKeep, subject}; }
    static constexpr FollowUpActions none() { return {Kind::none}; }
    static constexpr FollowUpActions undo() { return {Kind::undo}; }

    // Keep and Undo where the computer reads follow-up answers, else Undo alone where the change offers it.
    static FollowUpActions forFollowUp(const LockFollowUp& followUp, std::uint8_t computerProtocolVersion);

    std::optional<std::string_view> categoryIdentifier() const;

    // The subject counts only when both sides are undoAndKeep, so none() and undo() compare equal
    // whatever subject they hold; e.g. a none kind with earlyWarning equals none().
    constexpr bool operator==(const FollowUpActions& other) const {
        return kind == other.kind && (kind != Kind::undoAndKeep || subject == other.subject);
    }
};

// The phone's Keep, or Undo of an early-warning change, sent back to the computer.
struct FollowUpAnswerMessage {
    enum class Answer : std::uint8_t { keep, undoWarning };

    static constexpr std::uint8_t messageType = 0x19;
    static constexpr std::uint8_t messageVersion = 1;
    // isSupported compares the peer's protocol version with this minimum: 10 gives false, while 11
    // and above give true.
    static constexpr std::uint8_t minimumPeerVersion = 11;

    Answer answer = Answer::keep;
    std::uint16_t lockID = 0;

    static constexpr bool isSupported(std::uint8_t peerVersion) { return peerVersion >= minimumPeerVersion; }

    std::vector<std::uint8_t> encode() const;
    // Exactly 5 bytes.
    static std::optional<FollowUpAnswerMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const FollowUpAnswerMessage&) const = default;
};
// Compile-time check that the type meets the VersionedFrame concept.
static_assert(VersionedFrame<FollowUpAnswerMessage>);

template <>
struct EnumTable<FollowUpAnswerMessage::Answer> {
    using Answer = FollowUpAnswerMessage::Answer;
    // keep is code 1 and undoWarning is code 2.
    static constexpr RawCase<Answer> cases[] = {{Answer::keep, 1}, {Answer::undoWarning, 2}};
};

}  // namespace VelmorandCore
