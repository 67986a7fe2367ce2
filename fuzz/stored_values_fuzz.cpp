// Feeds arbitrary bytes to every reader of what the app stores: each stored JSON value, the
// feedback journal, ISO-8601 dates and UUIDs. Whatever reads must write back, and what it
// writes must read again to an equal value: nothing that loads may fail to save.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VelmorandCore/engine/AdaptiveLockLine.hpp"
#include "VelmorandCore/engine/FastDropState.hpp"
#include "VelmorandCore/engine/FeedbackRecord.hpp"
#include "VelmorandCore/engine/IdleLockState.hpp"
#include "VelmorandCore/engine/Journal.hpp"
#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/engine/LockLedger.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/engine/SensitivityLearning.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/link/FeedbackOutbox.hpp"
#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/link/PairedMacTrust.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Uuid.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

template <class T, class... Form>
void roundTrip(const Json& value, Form... form) {
    const auto decoded = decodeJsonValue<T>(value, form...);
    if (!decoded) return;
    const auto written = encodeJson(*decoded, form...);
    check(written.has_value());
    check(decodeJson<T>(*written, form...) == decoded);
}

void storedValues(const Json& value) {
    roundTrip<Settings>(value);
    roundTrip<FastDropRule>(value);
    roundTrip<IdleLockRule>(value);
    roundTrip<FastDropState>(value);
    roundTrip<FastDropState::Adjustment>(value);
    roundTrip<IdleLockState>(value);
    roundTrip<IdleLockState::Adjustment>(value);
    roundTrip<AdaptiveLockLine>(value);
    roundTrip<PresenceProfile>(value);
    roundTrip<PresenceProfile::Sample>(value);
    roundTrip<SensitivityLearning>(value);
    roundTrip<SensitivityLearning::Entry>(value);
    roundTrip<SensitivityLearning::Nudge>(value);
    roundTrip<LockContext>(value, DateForm::secondsSince2001);
    roundTrip<LockContext>(value, DateForm::iso8601);
    roundTrip<LockLedger>(value);
    roundTrip<FeedbackRecord>(value);
    roundTrip<FeedbackOutbox>(value);
    roundTrip<LockFeedbackMessage>(value);
    roundTrip<FeedbackOutcome>(value);
    roundTrip<PairedMacTrust>(value);
    roundTrip<UsageSummary>(value);
}

// Every record the journal gives writes a line, and those lines read back to the same records.
void journal(std::string_view text) {
    const auto records = Journal::readFeedback(text);
    std::string written;
    for (const auto& record : records) {
        const std::string line = record.jsonString();
        check(!line.empty() && line.find('\n') == std::string::npos);
        written += line + '\n';
    }
    check(Journal::readFeedback(written) == records);
}

void date(std::string_view text) {
    const auto read = parseIso8601(text);
    if (!read) return;
    const auto written = iso8601Text(*read);
    check(written.has_value());
    check(parseIso8601(*written) == read);
}

void uuid(std::string_view text) {
    const auto read = Uuid::fromText(text);
    if (!read) return;
    check(Uuid::fromText(read->text()) == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = json::parse(text)) storedValues(*value);
    journal(text);
    date(text);
    uuid(text);
    return 0;
}
