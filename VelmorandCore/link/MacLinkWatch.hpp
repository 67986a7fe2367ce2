#pragma once

#include <cstdint>

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore {

// What to show about a link that is being sought.
enum class MacLinkDisplay : std::uint8_t { connected, connecting, notConnected };

// A fresh search shows as connecting for a while before it shows as not connected.
struct MacLinkWatch {
    static constexpr Seconds connectingFor{8};

    Date seekingSince;  // when the search for the link began

    void restart(Date now) { seekingSince = now; }
    MacLinkDisplay display(bool connected, Date now) const;
    Date connectingUntil() const { return seekingSince + connectingFor; }

    bool operator==(const MacLinkWatch&) const = default;
};

}  // namespace VelmorandCore
