/*
 * Turns the search start time into what the link status shows.
 */
#include "VelmorandCore/link/MacLinkWatch.hpp"

namespace VelmorandCore {

MacLinkDisplay MacLinkWatch::display(bool connected, Date now) const {
    if (connected) return MacLinkDisplay::connected;
    // E.g. 7 s after restart shows connecting, and 8 s shows not connected.
    return now - seekingSince < connectingFor ? MacLinkDisplay::connecting : MacLinkDisplay::notConnected;
}

}  // namespace VelmorandCore
