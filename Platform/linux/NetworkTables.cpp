/*
 * Parses rtnetlink route and neighbour dumps, and the text of /proc/net/route and /proc/net/arp,
 * into DefaultRoute and Neighbour values, then picks the preferred route and a neighbour's MAC.
 * Netlink bytes are walked in two layers: walkMessages splits a datagram into messages and
 * walkAttributes splits a message body into attributes. Both check each length before reading and
 * step over four-byte padding. walkDump carries the walk across datagrams until NLMSG_DONE. The
 * /proc text is split into whitespace-separated columns row by row, skipping its header line.
 */
#include "Platform/linux/NetworkTables.hpp"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <net/route.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "VelmorandCore/reports/NetworkIdentity.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Messages and attributes both start on four-byte boundaries (NLMSG_ALIGN, RTA_ALIGN).
std::size_t aligned(std::size_t size) { return (size + 3) & ~std::size_t(3); }

// Rest of a span past `size` bytes, or nothing where the padding of the last one is missing.
Bytes after(Bytes bytes, std::size_t size) { return bytes.subspan(std::min(aligned(size), bytes.size())); }

// Netlink speaks in the machine's own byte order; the buffer need not be aligned for T.
template <class T>
T readNative(Bytes bytes) {
    // Every caller checks first that at least sizeof(T) bytes remain.
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// `more` means the datagram was used up with no end mark, `ended` means NLMSG_DONE was seen, and
// `refused` covers a garbled message, an error, an interrupted dump or a visitor's refusal.
enum class Walk { more, ended, refused };

// Hands each message of one datagram to `visit` (type, body), which refuses by giving false.
template <class Visit>
Walk walkMessages(Bytes datagram, Visit&& visit) {
    while (!datagram.empty()) {
        if (datagram.size() < sizeof(nlmsghdr)) return Walk::refused;
        const auto header = readNative<nlmsghdr>(datagram);
        // A length below the header size would let `after` advance by nothing and loop forever,
        // and one past the buffer would read beyond it.
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > datagram.size()) return Walk::refused;
        // An interrupted dump mixes the table before and after a change.
        if ((header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) return Walk::refused;
        switch (header.nlmsg_type) {
            // Any bytes after NLMSG_DONE are ignored.
            case NLMSG_DONE: return Walk::ended;
            // Every NLMSG_ERROR message refuses the walk, whatever error code it carries.
            case NLMSG_ERROR:
            case NLMSG_OVERRUN: return Walk::refused;
            case NLMSG_NOOP: break;
            default:
                if (!visit(header.nlmsg_type,
                           datagram.subspan(sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr)))) {
                    return Walk::refused;
                }
        }
        // For example, a message of length 21 advances 24 bytes; when the last message lacks its
        // padding, `after` leaves an empty span rather than overrunning.
        datagram = after(datagram, header.nlmsg_len);
    }
    return Walk::more;
}

template <class Visit>
bool walkDump(std::span<const NetlinkDatagram> dump, Visit&& visit) {
    for (const auto& datagram : dump) {
        const auto walk = walkMessages(datagram, visit);
        // A datagram that ends without DONE gives `more`, so the next datagram is read; running
        // out of datagrams then returns false.
        if (walk != Walk::more) return walk == Walk::ended;
    }
    return false;  // cut off before its end
}

// Hands each attribute to `visit` (type, data), which refuses by giving false.
template <class Visit>
bool walkAttributes(Bytes bytes, Visit&& visit) {
    while (!bytes.empty()) {
        if (bytes.size() < sizeof(rtattr)) return false;
        const auto attribute = readNative<rtattr>(bytes);
        // This is the same guard as for messages: a length below the attribute header would stall
        // the loop.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > bytes.size()) return false;
        // NLA_TYPE_MASK clears the nested and byte-order flag bits, so a flagged attribute still
        // matches its plain type.
        if (!visit(attribute.rta_type & NLA_TYPE_MASK,
                   bytes.subspan(sizeof(rtattr), attribute.rta_len - sizeof(rtattr)))) {
            return false;
        }
        bytes = after(bytes, attribute.rta_len);
    }
    return true;
}

bool readU32(Bytes data, std::uint32_t& value) {
    if (data.size() != sizeof value) return false;
    value = readNative<std::uint32_t>(data);
    return true;
}

bool readIPv4(Bytes data, std::optional<std::string>& text) {
    if (data.size() != sizeof(in_addr)) return false;
    const auto address = readNative<in_addr>(data);
    char buffer[INET_ADDRSTRLEN];
    // The buffer fits the longest dotted form, 15 characters plus the terminating NUL.
    text = ::inet_ntop(AF_INET, &address, buffer, sizeof buffer);
    return true;
}

// False when the message is garbled; a well-formed route that is no default route adds nothing.
bool readRoute(Bytes body, std::vector<DefaultRoute>& routes) {
    if (body.size() < sizeof(rtmsg)) return false;
    const auto header = readNative<rtmsg>(body);
    // A non-IPv4 route is well formed, so it returns true to keep the dump going while adding
    // nothing.
    if (header.rtm_family != AF_INET) return true;
    // rtm_table holds only eight bits; an RTA_TABLE attribute, when present, overwrites it with
    // the full number.
    std::uint32_t table = header.rtm_table;  // RTA_TABLE holds the full number beyond 255
    std::optional<std::string> gateway;
    DefaultRoute route;
    // Unknown attributes are accepted, but a known one of the wrong size refuses the whole dump.
    const bool read = walkAttributes(after(body, sizeof(rtmsg)), [&](std::uint16_t type, Bytes data) {
        switch (type) {
            case RTA_TABLE: return readU32(data, table);
            case RTA_GATEWAY: return readIPv4(data, gateway);
            case RTA_PRIORITY: return readU32(data, route.metric);
            case RTA_OIF: {
                std::uint32_t index = 0;
                if (!readU32(data, index)) return false;
                route.interfaceIndex = index;
                return true;
            }
            default: return true;
        }
    });
    if (!read) return false;
    // A dead next hop is left out of /proc/net/route's usable routes too (no RTF_UP).
    const bool isDefault = header.rtm_dst_len == 0 && table == RT_TABLE_MAIN && header.rtm_type == RTN_UNICAST &&
                           (header.rtm_flags & RTNH_F_DEAD) == 0 && gateway && *gateway != "0.0.0.0";
    if (isDefault) {
        route.gateway = std::move(*gateway);
        routes.push_back(std::move(route));
    }
    return true;
}

bool readNeighbour(Bytes body, std::vector<Neighbour>& neighbours) {
    if (body.size() < sizeof(ndmsg)) return false;
    const auto header = readNative<ndmsg>(body);
    if (header.ndm_family != AF_INET) return true;
    std::optional<std::string> address;
    Neighbour neighbour;
    const bool read = walkAttributes(after(body, sizeof(ndmsg)), [&](std::uint16_t type, Bytes data) {
        if (type == NDA_DST) return readIPv4(data, address);
        // The link address is kept at any length; macText later accepts only six bytes.
        if (type == NDA_LLADDR) neighbour.linkAddress.assign(data.begin(), data.end());
        return true;
    });
    if (!read) return false;
    // ndm_ifindex is signed, so a negative index is dropped, as is an entry without NDA_DST.
    if (address && header.ndm_ifindex >= 0) {
        neighbour.address = std::move(*address);
        neighbour.interfaceIndex = static_cast<std::uint32_t>(header.ndm_ifindex);
        neighbour.state = header.ndm_state;
        neighbours.push_back(std::move(neighbour));
    }
    return true;
}

std::optional<std::string> macText(const std::vector<std::uint8_t>& bytes) {
    // Only six-byte addresses are formatted, as lower-case hex pairs joined by colons, before
    // normalisation.
    if (bytes.size() != 6) return std::nullopt;
    return VelmorandCore::NetworkIdentity::normalizedMAC(
        VelmorandCore::hexText(bytes, VelmorandCore::HexCase::lower, ":"));
}

std::vector<std::string_view> columnsOf(std::string_view line) {
    std::vector<std::string_view> columns;
    // Runs of spaces or tabs separate columns, so a blank line gives no columns. For example,
    // "eth0\t00000000 0101A8C0" gives three columns.
    for (std::size_t at = 0;;) {
        const auto start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) return columns;
        // For the last column find_first_of returns npos, which is clamped to the line's end.
        const auto end = std::min(line.find_first_of(" \t", start), line.size());
        columns.push_back(line.substr(start, end - start));
        at = end;
    }
}

template <class Number>
bool parseNumber(std::string_view text, Number& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed: "1A" in base 16 is read, while "1A " or a value too large
    // for Number is refused.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Calls `row` with the columns of each line after the header.
template <class Row>
void forEachRow(std::string_view table, Row&& row) {
    bool header = true;
    VelmorandCore::forEachLine(table, [&](std::string_view line) {
        // The flag is cleared on the first line, whose old value `true` marks it as the header to
        // skip.
        if (!std::exchange(header, false)) row(line, columnsOf(line));
        return true;
    });
}

}  // namespace

bool endsNetlinkDump(std::span<const std::uint8_t> datagram) {
    // Anything but `more`, whether DONE, an error or unreadable bytes, means no further datagram
    // of the dump should be read.
    return walkMessages(datagram, [](std::uint16_t, Bytes) { return true; }) != Walk::more;
}

std::optional<std::vector<DefaultRoute>> defaultRoutesFromDump(std::span<const NetlinkDatagram> dump) {
    std::vector<DefaultRoute> routes;
    const bool read =
        walkDump(dump, [&](std::uint16_t type, Bytes body) { return type != RTM_NEWROUTE || readRoute(body, routes); });
    if (!read) return std::nullopt;
    return routes;
}

std::optional<std::vector<Neighbour>> neighboursFromDump(std::span<const NetlinkDatagram> dump) {
    std::vector<Neighbour> neighbours;
    const bool read = walkDump(
        dump, [&](std::uint16_t type, Bytes body) { return type != RTM_NEWNEIGH || readNeighbour(body, neighbours); });
    if (!read) return std::nullopt;
    return neighbours;
}

std::vector<DefaultRoute> defaultRoutesFromProc(std::string_view procNetRoute) {
    std::vector<DefaultRoute> routes;
    forEachRow(procNetRoute, [&](std::string_view, const std::vector<std::string_view>& columns) {
        // Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask, ...
        if (columns.size() < 8) return;
        std::uint32_t destination = 0, gateway = 0, flags = 0, mask = 0;
        // The metric is read as a signed 64-bit number, so both a negative printed value and
        // values up to 2^32−1 parse.
        std::int64_t metric = 0;
        if (!parseNumber(columns[1], destination, 16) || !parseNumber(columns[2], gateway, 16) ||
            !parseNumber(columns[3], flags, 16) || !parseNumber(columns[6], metric, 10) ||
            !parseNumber(columns[7], mask, 16)) {
            return;
        }
        constexpr std::uint32_t upThroughGateway = RTF_UP | RTF_GATEWAY;
        // This keeps only default routes (destination and mask 0) that are up, go through a
        // gateway, and have a nonzero gateway.
        if (destination != 0 || mask != 0 || (flags & upThroughGateway) != upThroughGateway || gateway == 0) return;
        // The kernel prints a metric above 2^31 as a negative %d.
        if (metric < std::numeric_limits<std::int32_t>::min() || metric > std::numeric_limits<std::uint32_t>::max())
            return;
        // The address's bytes printed as one number in the machine's order (little-endian here).
        std::optional<std::string> text;
        // The kernel prints the address's network-order bytes read as a native number. On a
        // little-endian machine, "0101A8C0" parses to 0x0101A8C0, whose bytes in memory are C0 A8
        // 01 01, which reads as 192.168.1.1. The four-byte size matches in_addr, so readIPv4 fills
        // `text`.
        readIPv4(Bytes(reinterpret_cast<const std::uint8_t*>(&gateway), sizeof gateway), text);
        routes.push_back({.gateway = std::move(*text),
                          .metric = static_cast<std::uint32_t>(metric),
                          .interfaceName = std::string(columns[0])});
    });
    return routes;
}

std::optional<DefaultRoute> preferredRoute(std::span<const DefaultRoute> routes) {
    // A strict less-than keeps the first of equal metrics.
    const auto best = std::min_element(routes.begin(), routes.end(),
                                       [](const auto& a, const auto& b) { return a.metric < b.metric; });
    if (best == routes.end()) return std::nullopt;
    return *best;
}

std::optional<std::string> resolvedMAC(std::span<const Neighbour> neighbours, std::string_view ip,
                                       std::optional<std::uint32_t> interfaceIndex) {
    for (const auto& neighbour : neighbours) {
        // An entry for another address, or on another interface when one is given, is skipped.
        if (neighbour.address != ip || (interfaceIndex && neighbour.interfaceIndex != *interfaceIndex)) continue;
        // Only incomplete or failed entries are skipped; every other NUD state is accepted.
        if ((neighbour.state & (NUD_INCOMPLETE | NUD_FAILED)) != 0) continue;
        // An entry whose link address is unusable does not end the search, so a later entry for
        // the same address can still give the MAC.
        if (auto mac = macText(neighbour.linkAddress)) return mac;
    }
    return std::nullopt;
}

std::optional<std::string> resolvedMACFromProc(std::string_view procNetArp, std::string_view ip,
                                               std::string_view interfaceName) {
    // The shared reader takes the first line as the header and looks at no flags or device.
    std::string complete = "header\n";
    forEachRow(procNetArp, [&](std::string_view line, const std::vector<std::string_view>& columns) {
        // IP address, HW type, Flags, HW address, Mask, Device
        unsigned flags = 0;
        // The flags column must be hex with "0x", for example "0x2"; any other row is skipped.
        if (columns.size() < 6 || !columns[2].starts_with("0x") || !parseNumber(columns[2].substr(2), flags, 16))
            return;
        // An empty interfaceName matches every device.
        if ((flags & ATF_COM) == 0 || (!interfaceName.empty() && columns[5] != interfaceName)) return;
        complete.append(line).append("\n");
    });
    return VelmorandCore::NetworkIdentity::parseNeighbourTable(complete, ip);
}

}  // namespace Velmorand
