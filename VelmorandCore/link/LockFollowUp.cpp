#include "VelmorandCore/link/LockFollowUp.hpp"

#include "VelmorandCore/support/Bytes.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore {
namespace {

using Case = FeedbackOutcome::Case;

LockFollowUp copy(std::string_view title, std::string_view body, bool offersUndo = false,
                  std::optional<FollowUpSubject> subject = std::nullopt) {
    return {std::string(localized(title)), std::string(localized(body)), offersUndo, subject};
}

constexpr std::string_view movedTitle = "Lock distance moved farther out";
constexpr std::string_view unchangedTitle = "Lock distance unchanged";
constexpr std::string_view cannotUndoTitle = "Couldn’t undo";

}  // namespace

std::optional<LockFollowUp> LockFollowUp::make(const FeedbackOutcome& outcome) {
    switch (outcome.kind) {
        case Case::thanks: return std::nullopt;
        case Case::movedFarther: {
            const std::string_view body =
                outcome.by <= 4 ? "You said you were still at your Mac, so it now waits until your iPhone is a little "
                                  "farther away."
                : outcome.by <= 9
                    ? "You said you were still at your Mac, so it now waits until your iPhone is farther away."
                    : "You said you were still at your Mac, so it now waits until your iPhone is a lot farther away.";
            return copy(movedTitle, body, true, FollowUpSubject::lockDistance);
        }
        case Case::alreadyFarEnough:
            return copy(unchangedTitle,
                        "The lock distance was already farther out than where your iPhone was when your Mac locked.");
        case Case::noReading:
            return copy(unchangedTitle,
                        "Velmorand didn’t record how far away your iPhone was when your Mac locked, so it left the "
                        "lock distance alone.");
        case Case::unchanged:
            return copy(unchangedTitle, "Velmorand saved your answer. It didn’t change the lock distance.");
        case Case::testNotice:
            return copy("Nothing changed", "That was a test notification, so Velmorand didn’t learn from your answer.");
        case Case::notApplied:
            return copy("Couldn’t use your answer", "Your Mac doesn’t remember that lock anymore, so nothing changed.");
        case Case::warningLater:
            return copy("Early warning updated",
                        "You said you were still at your Mac, so Velmorand will wait until your iPhone is farther "
                        "away before it warns you.",
                        false, FollowUpSubject::earlyWarning);
        case Case::undone: return copy("Lock distance put back", "It’s back where it was before Velmorand moved it.");
        case Case::cannotUndo:
            return copy(cannotUndoTitle, "The lock distance has changed since then, so Velmorand left it alone.");
        case Case::warningUndone:
            return copy("Early warning change undone",
                        "Velmorand no longer counts that answer when it decides when to warn you.");
        case Case::cannotUndoWarning:
            return copy(cannotUndoTitle, "That change is no longer in effect, so there was nothing to undo.");
    }
    return std::nullopt;
}

const LockFollowUp& LockFollowUp::undoUnreachable() {
    static const LockFollowUp followUp =
        copy(cannotUndoTitle, "Velmorand couldn’t reach your Mac. Use Undo in Velmorand’s settings on the Mac.");
    return followUp;
}

const LockFollowUp& LockFollowUp::warningUndoUnreachable() {
    static const LockFollowUp followUp =
        copy(cannotUndoTitle, "Velmorand couldn’t reach your Mac, so the early warning stays as it is.");
    return followUp;
}

std::string_view LockFollowUp::undoTitle() { return localized("Undo"); }

std::string_view LockFollowUp::keepTitle() { return localized("Keep"); }

FollowUpActions FollowUpActions::forFollowUp(const LockFollowUp& followUp, std::uint8_t computerProtocolVersion) {
    if (followUp.subject && FollowUpAnswerMessage::isSupported(computerProtocolVersion)) {
        return undoAndKeep(*followUp.subject);
    }
    return followUp.offersUndo ? undo() : none();
}

std::optional<std::string_view> FollowUpActions::categoryIdentifier() const {
    switch (kind) {
        case Kind::undoAndKeep:
            return subject == FollowUpSubject::lockDistance ? LockFollowUp::keepDistanceCategory
                                                            : LockFollowUp::keepWarningCategory;
        case Kind::undo: return LockFollowUp::undoCategory;
        case Kind::none: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> FollowUpAnswerMessage::encode() const {
    return ByteWriter().u8(messageType).u8(messageVersion).u8(rawValue(answer)).u16(lockID).frame();
}

std::optional<FollowUpAnswerMessage> FollowUpAnswerMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() != 5 || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    const auto answer = fromRaw<Answer>(value[2]);
    if (!answer) return std::nullopt;
    ByteReader reader(value.subspan(3));
    return FollowUpAnswerMessage{*answer, reader.u16()};
}

}  // namespace VelmorandCore
