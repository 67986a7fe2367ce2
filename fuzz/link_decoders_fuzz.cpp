// Feeds arbitrary bytes to every link decoder and to both dispatches. Whatever decodes must
// encode to a frame that decodes to the same value, and that the other side's dispatch does
// not take for one of its own messages; every text must come out in its normal form.

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "VelmorandCore/link/FeedbackAck.hpp"
#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/Heartbeat.hpp"
#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/LockResultMessage.hpp"
#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"
#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/MacWrite.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseRequestMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"
#include "VelmorandCore/link/PresenceValue.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/link/SetupStateMessage.hpp"
#include "VelmorandCore/link/UsageSummaryMessage.hpp"
#include "VelmorandCore/support/Text.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

template <Frame Message>
void roundTrip(std::span<const std::uint8_t> value) {
    if (const auto message = Message::decode(value)) check(Message::decode(message->encode()) == message);
}

// The normal form the slow way: clusters of the whole text, the last one that fits.
std::string referenceLabel(std::string_view text, std::int64_t limit) {
    if (limit < 0) return {};
    const std::string sanitized = sanitizedLabel(text);
    const std::string_view trimmed = trimBlanks(sanitized);
    if (static_cast<std::int64_t>(trimmed.size()) <= limit) return std::string(trimmed);
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, trimmed.data(), static_cast<std::int64_t>(trimmed.size()), &status);
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    clusters->setText(utext, status);
    check(U_SUCCESS(status));
    std::int32_t cut = 0;
    for (std::int32_t b = clusters->first(); b != icu::BreakIterator::DONE && b <= limit; b = clusters->next()) cut = b;
    clusters.reset();
    utext_close(utext);
    return std::string(trimBlanks(trimmed.substr(0, static_cast<std::size_t>(cut))));
}

void dispatchesRoundTrip(std::span<const std::uint8_t> value) {
    const auto presence = PresenceValue::decode(value);
    if (const auto frame = presence.encode()) {
        check(PresenceValue::decode(*frame) == presence);
        check(!MacWrite::decode(*frame));
    }
    if (const auto write = MacWrite::decode(value)) {
        const auto frame = write->encode();
        check(MacWrite::decode(frame) == write);
        const auto read = PresenceValue::decode(frame);
        check(read == PresenceValue::pairingRead(ProtocolHello::unknown()) || read == PresenceValue::ignored());
    }
}

void labelIsNormal(std::span<const std::uint8_t> value) {
    if (value.empty()) return;
    const auto limit = static_cast<std::int64_t>(value[0] % 64) - 4;
    const std::string_view text(reinterpret_cast<const char*>(value.data()) + 1, value.size() - 1);
    const auto label = normalizedLabel(text, limit);
    check(isValidUtf8(label));
    check(static_cast<std::int64_t>(label.size()) <= std::max<std::int64_t>(limit, 0));
    check(normalizedLabel(label, limit) == label);
    check(label == referenceLabel(text, limit));
    check(decodeLabel({reinterpret_cast<const std::uint8_t*>(label.data()), label.size()}, limit) == label);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> value(data, size);

    if (const auto heartbeat = decodeHeartbeat(value)) check(decodeHeartbeat(heartbeatFrame(*heartbeat)) == heartbeat);
    roundTrip<MacHello>(value);
    roundTrip<PhoneHello>(value);
    roundTrip<MacLockMessage>(value);
    roundTrip<FeedbackAck>(value);
    roundTrip<LockFeedbackMessage>(value);
    roundTrip<LockRequestMessage>(value);
    roundTrip<LockResultMessage>(value);
    roundTrip<HeadsUpMessage>(value);
    roundTrip<HeadsUpAnswerMessage>(value);
    roundTrip<MacOutcomeMessage>(value);
    roundTrip<FollowUpAnswerMessage>(value);
    roundTrip<PauseStatusMessage>(value);
    roundTrip<PauseNoticeMessage>(value);
    roundTrip<PauseRequestMessage>(value);
    roundTrip<MacSettingsState>(value);
    roundTrip<SettingsRequest>(value);
    roundTrip<SetupStateMessage>(value);
    roundTrip<UsageSummaryMessage>(value);
    roundTrip<ReportFrame<ReportPacket::Direction::macToPhone>>(value);
    roundTrip<ReportFrame<ReportPacket::Direction::phoneToMac>>(value);
    dispatchesRoundTrip(value);
    labelIsNormal(value);
    return 0;
}
