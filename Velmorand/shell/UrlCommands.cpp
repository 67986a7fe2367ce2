#include "Velmorand/shell/UrlCommands.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "Velmorand/shell/UrlText.hpp"

namespace Velmorand {

namespace {

using VelmorandCore::PauseInitiator;

// An optional sign and digits only; anything else, or a number past 64 bits, is no number.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // from_chars takes a minus sign but no plus.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The first item of that name; later ones do not count.
const QueryItem* firstItem(const std::vector<QueryItem>& items, std::string_view name) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const QueryItem& item) { return item.name == name; });
    return found == items.end() ? nullptr : &*found;
}

}  // namespace

UrlCommands::UrlCommands(Target target) : target_(std::move(target)) {}

bool UrlCommands::asksForSettings(std::span<const std::string> urls) {
    return std::ranges::any_of(urls, [](const std::string& url) {
        const auto parts = splitUrl(url);
        return sameIgnoringCase(parts.scheme, scheme) && sameIgnoringCase(parts.host, "settings");
    });
}

void UrlCommands::handleURL(std::string_view url) {
    const auto parts = splitUrl(url);
    if (!sameIgnoringCase(parts.scheme, scheme)) return;
    const bool resume = sameIgnoringCase(parts.host, "resume");
    if (!resume && !sameIgnoringCase(parts.host, "pause")) return;
    const std::string_view host = resume ? "resume" : "pause";
    const bool debugLog = target_.preferences.debugLogEnabled().value();
    if (!target_.preferences.allowExternalPause().value()) {
        if (debugLog) target_.note("ignored " + std::string(host) + ": other apps may not pause Velmorand");
        return;
    }
    const auto& running = target_.lock.pause().value();
    if (resume) {
        // With no pause running the initiator is the computer's, so nothing ends.
        if (running.initiator == PauseInitiator::app) target_.lock.endPause(false);
        return;
    }
    if (running.isPaused && running.initiator != PauseInitiator::app) {
        if (debugLog) target_.note("ignored pause: locking is already paused by you");
        return;
    }
    pause(parts.query);
}

void UrlCommands::pause(std::string_view query) {
    const auto items = queryItems(query).value_or(std::vector<QueryItem>{});
    std::int64_t minutes = defaultMinutes;
    if (const auto* item = firstItem(items, "minutes"); item && item->value) {
        minutes = wholeNumber(*item->value).value_or(defaultMinutes);
    }
    std::string label;
    if (const auto* item = firstItem(items, "from"); item && item->value) label = *item->value;
    target_.lock.startPause(std::clamp(minutes, fewestMinutes, mostMinutes), PauseInitiator::app, label, false);
}

}  // namespace Velmorand
