#include "VelmorandCore/link/PauseCopy.hpp"

#include <algorithm>

#include "VelmorandCore/link/PauseInitiator.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::PauseCopy {
namespace {

std::string_view orYourMac(std::string_view macName) { return macName.empty() ? yourMac() : macName; }

constexpr std::string_view untilTurnedBackOn = "Velmorand won\u2019t lock %@ until you turn it back on.";

}  // namespace

std::string_view pauseTitle() { return localized("Pause Velmorand"); }
std::string_view howLongPrompt() { return localized("For how long\u2026"); }
std::string_view pausedTitle() { return localized("Velmorand is paused"); }
std::string_view resumeButton() { return localized("Resume"); }
std::string_view resumeNowButton() { return localized("Resume now"); }
std::string_view addHourButton() { return localized("Add an hour"); }
std::string_view resumeMenuItem() { return localized("Resume Velmorand"); }
std::string_view notYetButton() { return localized("Not yet"); }
std::string_view allowOtherAppsToggle() { return localized("Let other apps pause Velmorand"); }
std::string_view allowOtherAppsHelp() {
    return localized(
        "Apps like Claude can pause Velmorand for up to 4 hours at a time. They can\u2019t turn Velmorand off. While "
        "paused, Velmorand won\u2019t lock your computer when you walk away.");
}
std::string_view yourMac() { return localized("your Mac"); }
std::string_view otherAppsHeading() { return localized("Pause from other apps"); }
std::string_view agentIntro() {
    return localized("For Claude Code, scripts and other tools. Add this to a CLAUDE.md or AGENTS.md:");
}

std::array<MenuItem, 4> menuItems() {
    static_assert(PauseLimits::presets == std::array<std::int64_t, 3>{15, 60, 240}, "the menu's texts name these");
    return {{
        {PauseLimits::presets[0], localized("For 15 minutes")},
        {PauseLimits::presets[1], localized("For 1 hour")},
        {PauseLimits::presets[2], localized("For 4 hours")},
        {std::nullopt, localized("Until I turn it back on")},
    }};
}

std::string statusLine(std::optional<std::string_view> endTime) {
    if (!endTime) return std::string(pausedTitle());
    return localizedFormat("Velmorand is paused until %@", {*endTime});
}

std::optional<std::string> caption(const PauseStatusMessage& status, std::optional<std::string_view> endTime,
                                   std::string_view macName) {
    if (!status.isPaused) return std::nullopt;
    const std::string_view mac = orYourMac(macName);
    if (!endTime || !status.minutesLeft) return localizedFormat(untilTurnedBackOn, {mac});
    if (status.initiator == PauseInitiator::app) {
        const std::string_view app = status.label.empty() ? localized("An app") : std::string_view(status.label);
        return status.endsWhenBack
                   ? localizedFormat(
                         "%@ asked Velmorand to pause. Velmorand won\u2019t lock %@ until you\u2019re "
                         "back, or %@. The display stays on until then.",
                         {app, mac, *endTime})
                   : localizedFormat(
                         "%@ asked Velmorand to pause. Velmorand won\u2019t lock %@ until %@. The display stays on "
                         "until then.",
                         {app, mac, *endTime});
    }
    return status.endsWhenBack
               ? localizedFormat(
                     "Velmorand won\u2019t lock %@ until you\u2019re back, or %@. The display stays on until then.",
                     {mac, *endTime})
               : localizedFormat("Velmorand won\u2019t lock %@ until %@. The display stays on until then.",
                                 {mac, *endTime});
}

std::string notificationTitle(const PauseNoticeMessage& notice) {
    switch (notice.kind) {
        case PauseNoticeMessage::Kind::ended: return std::string(localized("Velmorand is back on"));
        case PauseNoticeMessage::Kind::reminder: return std::string(localized("Velmorand is still paused"));
        case PauseNoticeMessage::Kind::started: break;
    }
    if (notice.initiator != PauseInitiator::app) {
        return localizedFormat("Velmorand paused for %@", {duration(notice.minutes)});
    }
    if (notice.label.empty()) return std::string(localized("An app asked Velmorand to pause"));
    return localizedFormat("%@ asked Velmorand to pause", {notice.label});
}

std::string notificationBody(const PauseNoticeMessage& notice, std::optional<std::string_view> endTime,
                             std::string_view macName) {
    const std::string_view mac = orYourMac(macName);
    const std::string length = duration(notice.minutes);
    switch (notice.kind) {
        case PauseNoticeMessage::Kind::ended: return localizedFormat("Velmorand is back on for %@.", {mac});
        case PauseNoticeMessage::Kind::reminder:
            return localizedFormat("Velmorand has been paused for %@. Resume?", {length});
        case PauseNoticeMessage::Kind::started: break;
    }
    const bool byApp = notice.initiator == PauseInitiator::app;
    if (endTime) {
        return byApp ? localizedFormat("For %@. Velmorand won\u2019t lock %@ until %@.", {length, mac, *endTime})
                     : localizedFormat("Velmorand won\u2019t lock %@ until %@.", {mac, *endTime});
    }
    return byApp ? localizedFormat("For %@. Velmorand won\u2019t lock %@ until you turn it back on.", {length, mac})
                 : localizedFormat(untilTurnedBackOn, {mac});
}

std::string duration(std::int64_t minutes) {
    const std::int64_t m = std::max<std::int64_t>(minutes, 1);
    const std::int64_t hours = m / 60;
    const std::int64_t rest = m - 60 * hours;
    const std::string minutesText = rest == 1 ? std::string(localized("1 minute"))
                                              : localizedFormat("%lld minutes", {static_cast<long long>(rest)});
    if (m < 60) return minutesText;
    const std::string hoursText =
        hours == 1 ? std::string(localized("1 hour")) : localizedFormat("%lld hours", {static_cast<long long>(hours)});
    if (rest == 0) return hoursText;
    return localizedFormat("%@ %@", {hoursText, minutesText});
}

}  // namespace VelmorandCore::PauseCopy
