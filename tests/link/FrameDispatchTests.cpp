/*
 * Round-trip tests for the two frame codecs: `MacWrite` for frames the computer writes and the
 * phone reads, and `PresenceValue` for frames going the other way. Generators build values
 * covering every message case, every enum value and the extremes of each field. The tests encode
 * each value and require that decoding on its own side returns an equal value. Decoding on the
 * other side must yield no message: `nullopt` for `MacWrite`, or a fallback value for
 * `PresenceValue`. Refused lists hold values that the encoders still write but the decoders
 * reject. A set of variant indexes confirms that the generators reached every message alternative.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "VelmorandCore/link/MacWrite.hpp"
#include "VelmorandCore/link/PresenceValue.hpp"
#include "VelmorandCore/support/Text.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

// Texts at the byte limits: exactly full, a two-byte character ending at the limit, and one
// that the normal form cuts back by a whole character.
std::vector<std::string> namesAtLimits(std::size_t limit) {
    // The limit must be at least 2, or `limit - 2` wraps; "é" is two bytes in UTF-8, so the fourth
    // entry ends exactly at the limit and the fifth runs one byte past it.
    return {"",
            "Studio",
            std::string(limit, 'n'),
            std::string(limit - 2, 'n') + "é",
            std::string(limit - 1, 'n') + "é",
            "Zoë’s 💻"};
}

std::vector<ReportPacket::Body> everyReportBody() {
    std::vector<std::uint16_t> fortyIndexes;
    // Fills the resend list to `maxResendCount` with indexes spread 997 apart, so it holds widely
    // spread values rather than a run.
    for (std::uint16_t i = 0; i < ReportPacket::maxResendCount; ++i) fortyIndexes.push_back(i * 997);
    // Covers each body at its extremes: an all-ones header and a default one, a one-byte and a
    // 180-byte chunk, empty and full resend lists, and both acks.
    return {
        ReportPacket::Request{},
        ReportPacket::Header{0xFFFFFFFF, 0xFFFF, 0xCBF43926, -1, 0xFFFFFFFF},
        ReportPacket::Header{},
        ReportPacket::Chunk{0, {0xAA}},
        ReportPacket::Chunk{0xFFFF, std::vector<std::uint8_t>(180, 0x5A)},
        ReportPacket::Resend{},
        ReportPacket::Resend{fortyIndexes},
        ReportPacket::Ack{true},
        ReportPacket::Ack{false},
        ReportPacket::Cancel{},
        ReportPacket::Busy{},
    };
}

// Zero, a small id and the largest 16-bit id, used for every message that carries an id.
constexpr std::uint16_t ids[] = {0, 7, 0xFFFF};

// Every computer frame the encoders can write and the phone must read: every case and code.
std::vector<MacWrite> everyMacWrite() {
    std::vector<MacWrite> writes;
    for (const auto& c : EnumTable<Heartbeat>::cases) writes.push_back(MacWrite::heartbeat(c.value));
    for (const auto id : ids) {
        for (const auto& name : namesAtLimits(macNameLimit))
            writes.push_back(MacWrite::locked(MacLockMessage::make(id, name, MacLockMessage::maxNameBytes)));
        writes.push_back(MacWrite::feedbackAck({id}));
        for (const auto& c : EnumTable<FeedbackOutcome::Case>::cases) {
            // `movedFarther` is written at 1 and 30, the ends that decode; 0 and 31 are in the
            // refused list.
            if (c.value == FeedbackOutcome::Case::movedFarther) {
                writes.push_back(MacWrite::outcome({id, FeedbackOutcome::movedFarther(1)}));
                writes.push_back(MacWrite::outcome({id, FeedbackOutcome::movedFarther(30)}));
            } else {
                writes.push_back(MacWrite::outcome({id, FeedbackOutcome::of(c.value)}));
            }
        }
        for (const auto& kind : EnumTable<HeadsUpMessage::Kind>::cases)
            writes.push_back(MacWrite::headsUp({kind.value, id}));
    }
    // The three low bits of `flags` drive the three booleans; the lock level alternates between
    // -120 and -20 with parity, the accepted ends, since -121 and -19 are refused.
    for (int flags = 0; flags < 8; ++flags) {
        for (const auto& distance : EnumTable<MacDistance>::cases) {
            for (const auto& activity : EnumTable<MacActivity>::cases) {
                writes.push_back(MacWrite::settings(MacSettingsState::make({
                    .paused = (flags & 1) != 0,
                    .lockNotice = (flags & 2) != 0,
                    .learnFromFeedback = (flags & 4) != 0,
                    .lockLevel = flags % 2 == 0 ? -120 : -20,
                    .distance = distance.value,
                    .activity = activity.value,
                    .ackedSeq = static_cast<std::uint8_t>(flags * 36),
                    .learnedChangeAt = flags < 4 ? std::nullopt : std::optional(march1),
                })));
            }
        }
    }
    for (const auto& name : namesAtLimits(macNameLimit)) {
        writes.push_back(MacWrite::settings(MacSettingsState::make(
            {.lockLevel = -75, .ackedSeq = 255, .learnedChangeAt = Date::fromUnix(UINT32_MAX), .macName = name})));
    }
    for (const ProtocolHello hello : {ProtocolHello{0, 0}, ProtocolHello{11, 0}, ProtocolHello{255, 255}})
        writes.push_back(MacWrite::hello(hello));
    writes.push_back(MacWrite::usage({{0, 0, 0, 0, 0}}));
    writes.push_back(MacWrite::usage({{1234, 17, 300, 92, 40}}));
    writes.push_back(MacWrite::usage({{65535, 255, 65535, 255, 255}}));
    for (const auto& initiator : EnumTable<PauseInitiator>::cases) {
        // Four bits give 16 combinations per initiator; minutes are set only when bit 2 is on, and
        // flags 15 gives 15 × 4369 = 65535, the top of the range.
        for (int flags = 0; flags < 16; ++flags) {
            writes.push_back(MacWrite::pauseStatus(PauseStatusMessage::make({
                .isPaused = (flags & 1) != 0,
                .minutesLeft = (flags & 2) != 0 ? std::optional<std::int64_t>(flags * 4369) : std::nullopt,
                .keepAwake = (flags & 4) != 0,
                .endsWhenBack = (flags & 8) != 0,
                .initiator = initiator.value,
            })));
        }
        for (const auto& label : namesAtLimits(pauseLabelLimit)) {
            writes.push_back(MacWrite::pauseStatus(PauseStatusMessage::make(
                {.isPaused = true, .minutesLeft = 65535, .initiator = initiator.value, .label = label})));
            for (const auto& kind : EnumTable<PauseNoticeMessage::Kind>::cases) {
                // Notices are written at 0 and 65535 minutes for every kind, initiator and label.
                for (const std::int64_t minutes : {0, 65535})
                    writes.push_back(
                        MacWrite::pauseNotice(PauseNoticeMessage::make({kind.value, minutes, initiator.value, label})));
            }
        }
    }
    for (const auto& result : EnumTable<LockResultMessage::Result>::cases)
        writes.push_back(MacWrite::lockResult({result.value}));
    for (const std::uint32_t transfer : {0u, 5u, 0xFFFFFFFFu}) {
        for (const auto& body : everyReportBody()) writes.push_back(MacWrite::report({transfer, body}));
    }
    return writes;
}

// What the computer's encoders write but the phone refuses.
std::vector<MacWrite> refusedMacWrites() {
    // Includes a 41-byte name, a name with a leading space, feedback counts of 31 and 0, lock
    // levels one past each accepted end, a 17-byte label, a label holding a tab and an empty
    // chunk.
    return {
        MacWrite::locked({7, std::string(41, 'n')}),
        MacWrite::locked({7, " Studio"}),
        MacWrite::outcome({7, FeedbackOutcome::movedFarther(31)}),
        MacWrite::outcome({7, FeedbackOutcome::movedFarther(0)}),
        MacWrite::settings({.lockLevel = -121}),
        MacWrite::settings({.lockLevel = -19}),
        MacWrite::pauseStatus({.label = std::string(17, 'p')}),
        MacWrite::pauseNotice({.label = "tab\t"}),
        MacWrite::report({5, ReportPacket::Chunk{3, {}}}),
    };
}

// Every phone frame the encoders can write and the computer must read.
std::vector<PresenceValue> everyPresenceValue() {
    using Change = SettingsChange;
    std::vector<PresenceValue> values;
    for (const ProtocolHello hello : {ProtocolHello{0, 0}, ProtocolHello{11, 0}, ProtocolHello{255, 255}})
        values.push_back(PresenceValue::pairingRead(hello));
    for (const auto id : ids) {
        for (const auto& verdict : EnumTable<LockVerdict>::cases)
            values.push_back(PresenceValue::feedback({id, verdict.value}));
        for (const auto& answer : EnumTable<HeadsUpAnswerMessage::Answer>::cases)
            values.push_back(PresenceValue::headsUpAnswer({answer.value, id}));
        for (const auto& answer : EnumTable<FollowUpAnswerMessage::Answer>::cases)
            values.push_back(PresenceValue::followUp({answer.value, id}));
    }
    // Sequence 1 and 255 decode; sequence 0 appears in the refused list.
    for (const std::uint8_t seq : {1, 255}) {
        values.push_back(PresenceValue::request({seq, SettingsRequest::Kind::refresh()}));
        for (const Change change :
             {Change{Change::Paused{true}}, Change{Change::Paused{false}}, Change{Change::LockLevel{-90}},
              Change{Change::LockLevel{-60}}, Change{Change::LockNotice{true}}, Change{Change::LockNotice{false}},
              Change{Change::LearnFromFeedback{true}}, Change{Change::LearnFromFeedback{false}},
              Change{Change::UndoLearned{}}})
            values.push_back(PresenceValue::request({seq, SettingsRequest::Kind::change(change)}));
    }
    for (const auto& progress : EnumTable<SetupProgress>::cases)
        values.push_back(PresenceValue::setupState({progress.value}));
    // Pause with no minutes, at 1 and at 1440; an extension of 0 or 1441 and a pause of 1441 are
    // refused.
    for (const PauseRequestMessage::Action action : {PauseRequestMessage::Action{PauseRequestMessage::Pause{}},
                                                     PauseRequestMessage::Action{PauseRequestMessage::Pause{1}},
                                                     PauseRequestMessage::Action{PauseRequestMessage::Pause{1440}},
                                                     PauseRequestMessage::Action{PauseRequestMessage::Extend{1}},
                                                     PauseRequestMessage::Action{PauseRequestMessage::Extend{1440}},
                                                     PauseRequestMessage::Action{PauseRequestMessage::Resume{}}})
        values.push_back(PresenceValue::pause({action}));
    for (const std::uint32_t transfer : {0u, 5u, 0xFFFFFFFFu}) {
        for (const auto& body : everyReportBody()) values.push_back(PresenceValue::report({transfer, body}));
    }
    values.push_back(PresenceValue::lockRequest());
    return values;
}

// What the phone's encoders write but the computer refuses.
std::vector<PresenceValue> refusedPresenceValues() {
    return {
        PresenceValue::request({0, SettingsRequest::Kind::refresh()}),
        PresenceValue::request({3, SettingsRequest::Kind::change({SettingsChange::LockLevel{-91}})}),
        PresenceValue::request({3, SettingsRequest::Kind::change({SettingsChange::LockLevel{-59}})}),
        PresenceValue::pause({PauseRequestMessage::Extend{0}}),
        PresenceValue::pause({PauseRequestMessage::Extend{1441}}),
        PresenceValue::pause({PauseRequestMessage::Pause{1441}}),
        PresenceValue::report({5, ReportPacket::Chunk{3, {}}}),
    };
}

// A computer frame read on the wrong side: no message, or at most an ignored one.
void expectNoMessageForComputer(const std::vector<std::uint8_t>& bytes) {
    // `PresenceValue::decode` always returns a value, so a frame it cannot use comes back as a
    // pairing read of an unknown hello or as `ignored`; both count as no message here.
    const auto read = PresenceValue::decode(bytes);
    EXPECT_TRUE(read == PresenceValue::pairingRead(ProtocolHello::unknown()) || read == PresenceValue::ignored());
}

}  // namespace

TEST(PresenceValue, DecodesInTheOrderOfItsDecodersWithItsFallbacks) {
    const struct {
        const char* value;
        PresenceValue read;
    } cases[] = {
        {"", PresenceValue::pairingRead({0, 0})},
        {"01 0B 00", PresenceValue::pairingRead({11, 0})},
        {"01 0B 00 FF FF", PresenceValue::pairingRead({11, 0})},
        {"01 0B", PresenceValue::pairingRead({0, 0})},
        {"05 01 00 00 00 00", PresenceValue::pairingRead({0, 0})},
        {"06 0B 00", PresenceValue::pairingRead({0, 0})},
        {"0F", PresenceValue::pairingRead({0, 0})},
        {"10 01 00 07 02", PresenceValue::feedback({7, LockVerdict::good})},
        {"10 01 00 07 03", PresenceValue::ignored()},
        {"11 02 05 02 B5",
         PresenceValue::request({5, SettingsRequest::Kind::change({SettingsChange::LockLevel{-75}})})},
        {"11 02 00 00 00", PresenceValue::ignored()},
        {"13 01 01", PresenceValue::setupState({SetupProgress::finished})},
        {"14 01 03 00 1E 01", PresenceValue::pause({PauseRequestMessage::Extend{30}})},
        {"15 01 02 00 09", PresenceValue::headsUpAnswer({HeadsUpAnswerMessage::Answer::stillHere, 9})},
        {"16 01", PresenceValue::lockRequest()},
        {"16 01 00", PresenceValue::ignored()},
        {"18 01 00 00 00 05", PresenceValue::report({5, ReportPacket::Request{}})},
        {"10 01 00 00 00 05", PresenceValue::ignored()},
        {"19 01 01 12 34", PresenceValue::followUp({FollowUpAnswerMessage::Answer::keep, 0x1234})},
        {"20", PresenceValue::ignored()},
        {"FF 00 00 00 00", PresenceValue::ignored()},
    };
    for (const auto& c : cases) EXPECT_EQ(PresenceValue::decode(hex(c.value)), c.read) << c.value;
}

TEST(MacWrite, DecodesInTheOrderOfItsDecodersOrGivesNothing) {
    const struct {
        const char* value;
        std::optional<MacWrite> read;
    } cases[] = {
        {"01", MacWrite::heartbeat(Heartbeat::alive)},
        {"00", MacWrite::heartbeat(Heartbeat::standingDown)},
        {"02", MacWrite::heartbeat(Heartbeat::macLocked)},
        {"03", std::nullopt},
        {"01 00", std::nullopt},
        {"", std::nullopt},
        {"02 01 00 07", MacWrite::locked({7, ""})},
        {"03 00 07", MacWrite::feedbackAck({7})},
        {"05 01 00 07 02 04", MacWrite::outcome({7, FeedbackOutcome::movedFarther(4)})},
        {"04 02 03 B5 01 01 09 00 00 00 00 4D 61 63", MacWrite::settings({.paused = true,
                                                                          .lockNotice = true,
                                                                          .lockLevel = -75,
                                                                          .distance = MacDistance::near,
                                                                          .activity = MacActivity::watching,
                                                                          .ackedSeq = 9,
                                                                          .macName = "Mac"})},
        {"06 0B 00", MacWrite::hello({11, 0})},
        {"08 01 04 D2 11 01 2C 5C 28", MacWrite::usage({{1234, 17, 300, 92, 40}})},
        {"0A 01 03 00 2A 02 43 49",
         MacWrite::pauseStatus({.isPaused = true, .minutesLeft = 42, .initiator = PauseInitiator::app, .label = "CI"})},
        {"0B 01 02 00 3C 01", MacWrite::pauseNotice({PauseNoticeMessage::Kind::ended, 60, PauseInitiator::phone, ""})},
        {"0C 01 01 00 09", MacWrite::headsUp({HeadsUpMessage::Kind::warning, 9})},
        {"0D 01 02", MacWrite::lockResult({LockResultMessage::Result::alreadyLocked})},
        {"10 01 00 00 00 05", MacWrite::report({5, ReportPacket::Request{}})},
        {"18 01 00 00 00 05", std::nullopt},
        {"10 01 00 07 02", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MacWrite::decode(hex(c.value)), c.read) << c.value;
}

// Whatever a computer encoder writes reaches the phone's dispatch as its own case, equal, or
// not at all; the computer's own dispatch never takes it for a phone message.
TEST(FrameDispatch, EveryComputerFrameReachesThePhoneAsItself) {
    // Collects the variant index of every generated value, so a missing generator fails the count
    // below.
    std::set<std::size_t> cases;
    for (const auto& write : everyMacWrite()) {
        const auto bytes = write.encode();
        // Prints the frame in uppercase hex with each failure, so the failing frame is visible.
        SCOPED_TRACE(hexText(bytes, HexCase::upper, " "));
        EXPECT_EQ(MacWrite::decode(bytes), write);
        expectNoMessageForComputer(bytes);
        cases.insert(write.message.index());
    }
    EXPECT_EQ(cases.size(), std::variant_size_v<MacWrite::Message>);

    for (const auto& write : refusedMacWrites()) {
        const auto bytes = write.encode();
        SCOPED_TRACE(hexText(bytes, HexCase::upper, " "));
        EXPECT_EQ(MacWrite::decode(bytes), std::nullopt);
        expectNoMessageForComputer(bytes);
    }
}

TEST(FrameDispatch, EveryPhoneFrameReachesTheComputerAsItself) {
    std::set<std::size_t> cases;
    for (const auto& value : everyPresenceValue()) {
        const auto bytes = value.encode();
        // The phone's encoders return an optional, and only `ignored` encodes to nothing, so every
        // generated value must produce bytes.
        ASSERT_TRUE(bytes);
        SCOPED_TRACE(hexText(*bytes, HexCase::upper, " "));
        EXPECT_EQ(PresenceValue::decode(*bytes), value);
        EXPECT_EQ(MacWrite::decode(*bytes), std::nullopt);
        cases.insert(value.message.index());
    }
    // Every case but ignored, which no frame encodes.
    EXPECT_EQ(cases.size() + 1, std::variant_size_v<PresenceValue::Message>);
    EXPECT_EQ(PresenceValue::ignored().encode(), std::nullopt);

    for (const auto& value : refusedPresenceValues()) {
        const auto bytes = value.encode();
        ASSERT_TRUE(bytes);
        SCOPED_TRACE(hexText(*bytes, HexCase::upper, " "));
        // Refused frames come back as `ignored`, not `nullopt`, because this decoder always
        // returns a value.
        EXPECT_EQ(PresenceValue::decode(*bytes), PresenceValue::ignored());
        EXPECT_EQ(MacWrite::decode(*bytes), std::nullopt);
    }
}
