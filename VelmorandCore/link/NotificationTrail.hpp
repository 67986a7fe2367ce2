#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// A short log of the notification texts the phone showed, for its half of a problem report.
struct NotificationTrail {
    static constexpr std::size_t limit = 60;

    struct Entry {
        Date at;  // when it was shown
        std::string text;

        bool operator==(const Entry&) const = default;

        // {"at": seconds since 2001, "text": ...}
        Json toJson() const;
        static Entry fromJson(const Json& value);
    };

    std::vector<Entry> entries;  // oldest first

    // Adds the entry after the last one and keeps the newest `limit`.
    void append(std::string text, Date at);
    void clear() { entries.clear(); }

    // One line per entry: the time of day as en_US shows it in the IANA zone ("3:04:05 PM",
    // ICU's own space before PM), two spaces, the text; joined by "\n" with none at the end.
    // Nothing for a zone id that names no zone, rather than times in GMT that look right.
    std::optional<std::string> render(std::string_view timeZoneID, bool newestFirst) const;

    bool operator==(const NotificationTrail&) const = default;

    // {"entries": [...]}; a stored list longer than `limit` is read as it stands.
    Json toJson() const;
    static NotificationTrail fromJson(const Json& value);
};

}  // namespace VelmorandCore
