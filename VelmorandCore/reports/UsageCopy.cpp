#include "VelmorandCore/reports/UsageCopy.hpp"

#include <array>
#include <charconv>

#include "VelmorandCore/reports/UsageStats.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::UsageCopy {
namespace {

constexpr std::int64_t hoursShownAsDays = 48;

// The average per day in whole locks; 0 (no average shown) below half a lock.
std::int64_t wholePerDay(std::int64_t perDayTenths) {
    return perDayTenths > 0 ? roundedInt<std::int64_t>(static_cast<double>(perDayTenths) / 10) : 0;
}

// How many of the answers said the lock was right.
std::int64_t rightAnswers(std::int64_t rightPercent, std::int64_t answers) {
    return roundedInt<std::int64_t>(static_cast<double>(rightPercent) * static_cast<double>(answers) / 100);
}

bool showsFeedback(const UsageSummary& summary) { return summary.answers > 0 && summary.rightPercent > 0; }

std::string digits(std::int64_t value) {
    std::array<char, 24> text{};
    return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr);
}

}  // namespace

std::vector<Row> rows(const UsageSummary& summary) {
    if (summary.locks == 0) return {};
    std::vector<Row> list;
    const std::int64_t perDay = wholePerDay(summary.perDayTenths);
    list.push_back({localizedFormat("Locks when you walked away", {}), digits(summary.locks),
                    perDay >= 1 ? std::optional(localizedFormat("About %lld a day", {perDay})) : std::nullopt});
    if (summary.hours > 0) {
        list.push_back({localizedFormat("Active for", {}),
                        summary.hours < hoursShownAsDays ? localizedFormat("%lld hours", {summary.hours})
                                                         : localizedFormat("%lld days", {summary.hours / 24}),
                        std::nullopt});
    }
    if (showsFeedback(summary)) {
        if (summary.answers < UsageThreshold::percentFromAnswers) {
            list.push_back({localizedFormat("Your feedback", {}),
                            localizedFormat("%lld of %lld accurate",
                                            {rightAnswers(summary.rightPercent, summary.answers), summary.answers}),
                            localizedFormat("Your answers to the notification on your iPhone", {})});
        } else {
            list.push_back({localizedFormat("Your feedback", {}),
                            localizedFormat("%lld%% accurate", {summary.rightPercent}),
                            localizedFormat("Out of %lld answers on your iPhone", {summary.answers})});
        }
    }
    return list;
}

std::string_view privacyNote(Style style) {
    return style == Style::mac
               ? localized("Counted on this computer only. It isn’t sent anywhere.")
               : localized("Counted on your Mac and shown here over Bluetooth. It isn’t sent anywhere else.");
}

std::vector<std::string> sentences(const UsageSummary& summary, Style style) {
    if (summary.locks == 0) return {};
    std::vector<std::string> list{locksSentence(summary.locks, summary.perDayTenths, style)};
    if (summary.hours > 0) list.push_back(activeSentence(summary.hours, style));
    if (showsFeedback(summary)) list.push_back(feedbackSentence(summary.rightPercent, summary.answers, style));
    return list;
}

std::string locksSentence(std::int64_t locks, std::int64_t perDayTenths, Style style) {
    const bool mac = style == Style::mac;
    const std::int64_t perDay = wholePerDay(perDayTenths);
    if (perDay >= 1) {
        return localizedFormat(mac ? "Locked your computer %lld times when you walked away, about %lld a day"
                                   : "Velmorand locked your Mac %lld times when you walked away. About %lld a day.",
                               {locks, perDay});
    }
    return localizedFormat(mac ? "Locked your computer %lld times when you walked away"
                               : "Velmorand locked your Mac %lld times when you walked away.",
                           {locks});
}

std::string activeSentence(std::int64_t hours, Style style) {
    const bool mac = style == Style::mac;
    if (hours < hoursShownAsDays)
        return localizedFormat(mac ? "Active for %lld hours" : "Active for %lld hours.", {hours});
    return localizedFormat(mac ? "Active for %lld days" : "Active for %lld days.", {hours / 24});
}

std::string feedbackSentence(std::int64_t rightPercent, std::int64_t answers, Style style) {
    const bool mac = style == Style::mac;
    if (answers == 1) {
        return localizedFormat(mac ? "Your feedback: the lock was accurate" : "Your feedback: the lock was accurate.",
                               {});
    }
    if (answers >= UsageThreshold::percentFromAnswers) {
        return localizedFormat(mac ? "Your feedback: %lld%% were accurate" : "Your feedback: %lld%% were accurate.",
                               {rightPercent});
    }
    return localizedFormat(
        mac ? "Your feedback: %lld of %lld were accurate" : "Your feedback: %lld of %lld were accurate.",
        {rightAnswers(rightPercent, answers), answers});
}

}  // namespace VelmorandCore::UsageCopy
