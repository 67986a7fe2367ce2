#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Readers of the kernel's routing and neighbour tables, in their two forms: rtnetlink dumps and
// the text of /proc/net. Pure: the backend does the reading.
namespace Velmorand {

using NetlinkDatagram = std::vector<std::uint8_t>;

// An IPv4 default route through a gateway, from the main routing table.
struct DefaultRoute {
    std::string gateway;  // dotted IPv4
    std::uint32_t metric = 0;
    // The interface it leaves by: rtnetlink names it by index, /proc/net/route by name.
    std::optional<std::uint32_t> interfaceIndex;
    std::string interfaceName;

    bool operator==(const DefaultRoute&) const = default;
};

// One IPv4 entry of the neighbour table.
struct Neighbour {
    std::string address;  // dotted IPv4
    std::uint32_t interfaceIndex = 0;
    std::uint16_t state = 0;  // NUD_* bits
    std::vector<std::uint8_t> linkAddress;

    bool operator==(const Neighbour&) const = default;
};

// Whether no more datagrams of a dump should be read after this one: it holds the dump's end,
// an error, or bytes that cannot be read as messages.
bool endsNetlinkDump(std::span<const std::uint8_t> datagram);

// The entries of an RTM_GETROUTE or RTM_GETNEIGH dump, in the kernel's order. The whole dump is
// refused (none) when a message or attribute is cut short or overruns, an address has the wrong
// size, the kernel reports an error or an interrupted dump, or nothing marks its end: a
// garbled answer is not half trusted.
std::optional<std::vector<DefaultRoute>> defaultRoutesFromDump(std::span<const NetlinkDatagram> dump);
std::optional<std::vector<Neighbour>> neighboursFromDump(std::span<const NetlinkDatagram> dump);

// The rows of /proc/net/route with destination and mask 0 and the flags RTF_UP and
// RTF_GATEWAY. Rows that cannot be read are skipped.
std::vector<DefaultRoute> defaultRoutesFromProc(std::string_view procNetRoute);

// The route with the lowest metric; the first of equals.
std::optional<DefaultRoute> preferredRoute(std::span<const DefaultRoute> routes);

// The normalised MAC of the first usable entry for `ip`: on the given interface (any when
// none), neither incomplete nor failed, six bytes that are neither all zero nor broadcast.
std::optional<std::string> resolvedMAC(std::span<const Neighbour> neighbours, std::string_view ip,
                                       std::optional<std::uint32_t> interfaceIndex);
// The same from /proc/net/arp: rows marked complete (ATF_COM), on `interfaceName` unless it is empty.
std::optional<std::string> resolvedMACFromProc(std::string_view procNetArp, std::string_view ip,
                                               std::string_view interfaceName);

}  // namespace Velmorand
