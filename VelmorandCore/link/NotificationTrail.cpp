#include "VelmorandCore/link/NotificationTrail.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Lists.hpp"

namespace VelmorandCore {
namespace {

// ICU stands in "Etc/Unknown", which keeps GMT, for an id it cannot find; that id given
// by name is no zone either.
std::unique_ptr<icu::TimeZone> knownZone(std::string_view id) {
    if (id.size() > 256) return nullptr;  // no zone id is that long, and ICU counts in 32 bits
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<std::int32_t>(id.size())))));
    icu::UnicodeString found;
    if (!zone || zone->getID(found) == UNICODE_STRING_SIMPLE("Etc/Unknown")) return nullptr;
    return zone;
}

std::string timeOfDay(const icu::DateFormat& format, Date at) {
    if (!at.isFinite()) return {};  // no time to show, and ICU has no answer for it
    icu::UnicodeString text;
    format.format(at.unixSeconds() * 1000.0, text);
    std::string utf8;
    return text.toUTF8String(utf8);
}

}  // namespace

Json NotificationTrail::Entry::toJson() const {
    Json j = Json::object();
    j["at"] = json::date(at, DateForm::secondsSince2001);
    j["text"] = text;
    return j;
}

NotificationTrail::Entry NotificationTrail::Entry::fromJson(const Json& value) {
    json::requireObject(value);
    return {json::toDate(json::member(value, "at"), DateForm::secondsSince2001), json::readString(value, "text")};
}

void NotificationTrail::append(std::string text, Date at) {
    entries.push_back({at, std::move(text)});
    keepNewest(entries, limit);
}

std::optional<std::string> NotificationTrail::render(std::string_view timeZoneID, bool newestFirst) const {
    auto zone = knownZone(timeZoneID);
    if (!zone) return std::nullopt;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, icu::Locale("en", "US")));
    if (!format) return std::nullopt;
    format->adoptTimeZone(zone.release());

    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& entry : entries) lines.push_back(timeOfDay(*format, entry.at) + "  " + entry.text);
    if (newestFirst) std::reverse(lines.begin(), lines.end());

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

Json NotificationTrail::toJson() const {
    Json j = Json::object();
    j["entries"] = json::arrayOf(entries, [](const Entry& entry) { return entry.toJson(); });
    return j;
}

NotificationTrail NotificationTrail::fromJson(const Json& value) {
    json::requireObject(value);
    return {json::readArray<Entry>(value, "entries", [](const Json& entry) { return Entry::fromJson(entry); })};
}

}  // namespace VelmorandCore
