#include "VelmorandCore/reports/UsageStats.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

constexpr std::int64_t largestLocks = 65'535;
constexpr std::int64_t largestHours = 65'535;
constexpr std::int64_t largestPerDayTenths = 255;
constexpr std::int64_t largestAnswers = 255;

void countOne(std::int64_t& counter) { counter = saturatingAdd<std::int64_t>(counter, 1); }

// A sum that would overflow to infinity stays at the largest finite time, so the file can
// still be written.
Seconds finiteSum(Seconds a, Seconds b) {
    const double sum = a.count() + b.count();
    if (std::isfinite(sum)) return Seconds(sum);
    return Seconds(sum > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest());
}

std::int64_t netOf(const UsageStats::Day& day) {
    return std::max<std::int64_t>(0, saturatingSubtract(day.autoLocks, day.mistakes));
}

// At least 80 % right: confirmed × 5 ≥ answers × 4, exactly. Products of 64-bit counts fit
// in 128 bits, where a saturated product would call 25 % of a huge count "mostly right".
bool isMostlyRight(std::int64_t confirmed, std::int64_t answers) {
    __extension__ using Wide = __int128;
    return Wide{confirmed} * 5 >= Wide{answers} * 4;
}

void appendPadded(std::string& out, std::int32_t value, std::size_t width) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = static_cast<std::size_t>(end - digits.data());
    if (length < width) out.append(width - length, '0');
    out.append(digits.data(), end);
}

}  // namespace

Json UsageStats::Day::toJson() const {
    Json object = Json::object();
    object["autoLocks"] = autoLocks;
    object["mistakes"] = mistakes;
    object["confirmed"] = confirmed;
    object["watchedSeconds"] = json::number(watchedSeconds.count());
    return object;
}

UsageStats::Day UsageStats::Day::fromJson(const Json& value) {
    return Day{
        json::readInteger<std::int64_t>(value, "autoLocks"),
        json::readInteger<std::int64_t>(value, "mistakes"),
        json::readInteger<std::int64_t>(value, "confirmed"),
        Seconds(json::readDouble(value, "watchedSeconds")),
    };
}

void UsageStats::recordAutoLock(Date date, const Calendar& calendar) {
    countOne(total.autoLocks);
    countOne(days[dayKey(date, calendar)].autoLocks);
    prune(date, calendar);
}

void UsageStats::recordAnswer(bool confirmed, Date date, const Calendar& calendar) {
    Day& day = days[dayKey(date, calendar)];
    countOne(confirmed ? total.confirmed : total.mistakes);
    countOne(confirmed ? day.confirmed : day.mistakes);
    prune(date, calendar);
}

void UsageStats::recordWatched(Seconds watched, Date date, const Calendar& calendar) {
    if (!std::isfinite(watched.count()) || !(watched > Seconds(0))) return;
    total.watchedSeconds = finiteSum(total.watchedSeconds, watched);
    Day& day = days[dayKey(date, calendar)];
    day.watchedSeconds = finiteSum(day.watchedSeconds, watched);
    prune(date, calendar);
}

void UsageStats::prune(Date now, const Calendar& calendar) {
    if (days.size() <= static_cast<std::size_t>(keptDays)) return;
    const auto cutoff = calendar.addingDays(now, -keptDays);
    if (!cutoff) return;
    days.erase(days.begin(), days.upper_bound(dayKey(*cutoff, calendar)));
}

std::string UsageStats::dayKey(Date date, const Calendar& calendar) {
    const Calendar::Day day = calendar.day(date).value_or(Calendar::Day{});
    std::string key;
    key.reserve(10);
    appendPadded(key, day.year, 4);
    key += '-';
    appendPadded(key, day.month, 2);
    key += '-';
    appendPadded(key, day.day, 2);
    return key;
}

std::int64_t UsageStats::netLocks() const { return netOf(total); }

UsageSummary UsageStats::summary() const {
    const std::int64_t net = saturatingSubtract(total.autoLocks, total.mistakes);
    if (net < UsageThreshold::minimumLocks) return {};
    UsageSummary summary;
    summary.locks = std::min(net, largestLocks);

    std::int64_t activeDays = 0;
    std::int64_t activeLocks = 0;
    for (const auto& [key, day] : days) {
        if (!(day.watchedSeconds >= UsageThreshold::activeDaySeconds)) continue;
        ++activeDays;
        activeLocks = saturatingAdd(activeLocks, netOf(day));
    }
    if (activeDays >= UsageThreshold::minimumActiveDays) {
        const double mean = static_cast<double>(activeLocks) / static_cast<double>(activeDays);
        if (mean >= UsageThreshold::minimumPerDay) {
            summary.perDayTenths = std::min(roundedInt<std::int64_t>(mean * 10), largestPerDayTenths);
        }
    }

    const auto hours = saturatingCast<std::int64_t>(total.watchedSeconds.count() / 3600);
    if (hours >= UsageThreshold::minimumHours) summary.hours = std::min(hours, largestHours);

    const std::int64_t answers = saturatingAdd(total.mistakes, total.confirmed);
    if (answers >= UsageThreshold::minimumAnswers && isMostlyRight(total.confirmed, answers)) {
        // Only a tampered file (negative mistakes) could give more than 100.
        const double share = static_cast<double>(total.confirmed) / static_cast<double>(answers) * 100;
        summary.rightPercent = std::min<std::int64_t>(roundedInt<std::int64_t>(share), 100);
        summary.answers = std::min(answers, largestAnswers);
    }
    return summary;
}

Json UsageStats::toJson() const {
    Json byKey = Json::object();
    for (const auto& [key, day] : days) byKey[key] = day.toJson();
    Json object = Json::object();
    object["days"] = std::move(byKey);
    object["total"] = total.toJson();
    return object;
}

UsageStats UsageStats::fromJson(const Json& value) {
    const Json& byKey = json::member(value, "days");
    json::requireObject(byKey);
    UsageStats stats;
    for (const auto& [key, day] : byKey.items()) stats.days.emplace(key, Day::fromJson(day));
    stats.total = Day::fromJson(json::member(value, "total"));
    return stats;
}

}  // namespace VelmorandCore
