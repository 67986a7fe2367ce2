#pragma once

#include <optional>
#include <set>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/Uuid.hpp"

namespace VelmorandCore {

// The phone's one trusted computer. Another computer is refused until the trusted one
// has not been seen for holdInterval; then trust moves to the newcomer.
struct PairedMacTrust {
    static constexpr Seconds holdInterval{600};

    std::optional<Uuid> macID;
    std::optional<Date> lastSeen;  // wall clock of the last accepted contact

    // Whether to answer this computer; an accepted contact renews lastSeen.
    bool accept(const Uuid& mac, Date now);
    // Refuses a computer outside a non-empty allowed set, changing nothing.
    bool acceptAllowedAt(const Uuid& mac, Date now, const std::set<Uuid>& allowed);
    bool isTrusted(const Uuid& mac) const;

    // {"macID": "UUID", "lastSeen": seconds since 2001}, each key only when present.
    Json toJson() const;
    static PairedMacTrust fromJson(const Json& value);  // throws DecodeError

    bool operator==(const PairedMacTrust&) const = default;
};

}  // namespace VelmorandCore
