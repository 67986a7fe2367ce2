// Feeds arbitrary text to the readers of crash reports, router tables, the screen-lock
// status and the stored usage and trusted-network files. None may crash; whatever they
// read must be well formed, and whatever decodes must encode and read back the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VelmorandCore/reports/CrashReports.hpp"
#include "VelmorandCore/reports/NetworkIdentity.hpp"
#include "VelmorandCore/reports/ScreenLockSetting.hpp"
#include "VelmorandCore/reports/TrustedNetworks.hpp"
#include "VelmorandCore/reports/UsageStats.hpp"
#include "VelmorandCore/support/Json.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void isNormalMAC(const std::optional<std::string>& mac) {
    if (mac) check(mac->size() == 17 && NetworkIdentity::normalizedMAC(*mac) == mac);
}

void crashSummary(std::string_view text) {
    const auto summary = CrashReports::summary(text, "com.velmorand.mac");
    if (!summary) return;
    check(summary->topFrames.size() <= 10);
    const std::string lines = summary->text();
    check(lines.starts_with("Velmorand ") && !lines.ends_with('\n'));
}

void usageFile(std::string_view text) {
    auto stats = decodeJson<UsageStats>(text);
    if (!stats) return;
    const auto summary = stats->summary();
    check(summary.locks >= 0 && summary.locks <= 65'535 && summary.perDayTenths >= 0 && summary.perDayTenths <= 255);
    check(summary.hours >= 0 && summary.hours <= 65'535 && summary.rightPercent >= 0 && summary.rightPercent <= 100);
    check(summary.answers >= 0 && summary.answers <= 255);
    check(decodeJson<UsageStats>(*encodeJson(*stats)) == stats);

    // Whatever was loaded, recording keeps the file savable.
    static const Calendar calendar("Europe/Berlin");
    const Date now = Date::fromUnix(1'741'390'200);
    stats->recordAutoLock(now, calendar);
    stats->recordAnswer(true, now, calendar);
    stats->recordWatched(Seconds(1e308), now, calendar);
    check(decodeJson<UsageStats>(*encodeJson(*stats)) == stats);
}

void trustedFile(std::string_view text) {
    if (const auto trusted = decodeJson<TrustedNetworks>(text)) {
        check(decodeJson<TrustedNetworks>(*encodeJson(*trusted)) == trusted);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    crashSummary(text);
    isNormalMAC(NetworkIdentity::normalizedMAC(text));
    isNormalMAC(NetworkIdentity::parseARP(text, "192.168.1.1"));
    isNormalMAC(NetworkIdentity::parseNeighbourTable(text, "192.168.1.1"));
    const auto setting = ScreenLockSetting::fromStatusText(text);
    check(setting.kind() != ScreenLockSetting::Kind::delay || setting.seconds() > 0);
    usageFile(text);
    trustedFile(text);
    return 0;
}
