/*
 * Builds byte-exact rtnetlink messages for tests. Small helpers copy structs into byte vectors,
 * wrap data in rtattr and nlmsghdr headers and join pieces together. route and neighbour use these
 * helpers to turn plain structs with defaults into RTM_NEWROUTE and RTM_NEWNEIGH messages. A test
 * joins several messages into one datagram and ends the dump with done().
 */
#pragma once

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/linux/NetworkTables.hpp"

// rtnetlink messages as the kernel sends them in a dump, for feeding the readers.
namespace Velmorand::test::netlink {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes bytesOf(const T& value) {
    // Raw bytes in host order, as netlink carries its numbers; T must be trivially copyable for
    // memcpy.
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

inline Bytes ipv4(std::string_view dotted) {
    in_addr address{};
    ::inet_pton(AF_INET, std::string(dotted).c_str(), &address);
    return bytesOf(address);
}

// "00:1A:2B:3C:4D:5E" -> its six bytes.
inline Bytes mac(std::string_view text) {
    Bytes bytes;
    // Each byte is two hex digits plus one separator, hence the step of three: "00:1A" gives 0x00
    // then 0x1A.
    for (std::size_t at = 0; at < text.size(); at += 3) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(at, 2)), nullptr, 16)));
    }
    return bytes;
}

inline Bytes attribute(std::uint16_t type, const Bytes& data) {
    rtattr header{};
    // rta_len counts the header and data but not the padding after them.
    header.rta_len = static_cast<std::uint16_t>(sizeof header + data.size());
    header.rta_type = type;
    // Written with memcpy: g++ 12 at -O3 sees a false overflow in vector::insert here.
    Bytes bytes((sizeof header + data.size() + 3) & ~std::size_t(3));
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!data.empty()) std::memcpy(bytes.data() + sizeof header, data.data(), data.size());
    return bytes;
}

// NLM_F_MULTI by default marks each message as one part of a multipart dump.
inline Bytes message(std::uint16_t type, const Bytes& body, std::uint16_t flags = NLM_F_MULTI) {
    nlmsghdr header{};
    // No padding is added after the body. The rtmsg and ndmsg headers and the padded attributes
    // used here keep bodies a multiple of four long.
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof header + body.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    // Every message carries the same sequence number.
    header.nlmsg_seq = 1;
    Bytes bytes(sizeof header + body.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!body.empty()) std::memcpy(bytes.data() + sizeof header, body.data(), body.size());
    return bytes;
}

// Pieces one after the other: messages into one datagram, a header and its attributes into a body.
inline Bytes joined(std::initializer_list<Bytes> pieces) {
    Bytes bytes;
    for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

// The end of a dump carries a zero int in its body.
inline Bytes done() { return message(NLMSG_DONE, bytesOf(std::int32_t{0})); }

struct Route {
    std::optional<std::string> gateway = "192.168.1.1";
    std::optional<std::uint32_t> metric;
    std::uint32_t interfaceIndex = 2;
    std::uint8_t table = RT_TABLE_MAIN;
    // Separate from table, so a test can leave out RTA_TABLE or make it disagree with the header's
    // table byte.
    std::optional<std::uint32_t> tableAttribute = RT_TABLE_MAIN;
    std::uint8_t destinationLength = 0;
    std::uint8_t type = RTN_UNICAST;
    std::uint32_t flags = 0;
};

inline Bytes route(const Route& wanted) {
    rtmsg header{};
    header.rtm_family = AF_INET;
    header.rtm_dst_len = wanted.destinationLength;
    header.rtm_table = wanted.table;
    header.rtm_protocol = RTPROT_DHCP;
    header.rtm_scope = RT_SCOPE_UNIVERSE;
    header.rtm_type = wanted.type;
    header.rtm_flags = wanted.flags;
    // Parts whose optional is empty become empty Bytes, which joined skips over.
    return message(RTM_NEWROUTE,
                   joined({bytesOf(header),
                           wanted.tableAttribute ? attribute(RTA_TABLE, bytesOf(*wanted.tableAttribute)) : Bytes(),
                           wanted.destinationLength > 0 ? attribute(RTA_DST, ipv4("192.168.1.0")) : Bytes(),
                           wanted.metric ? attribute(RTA_PRIORITY, bytesOf(*wanted.metric)) : Bytes(),
                           wanted.gateway ? attribute(RTA_GATEWAY, ipv4(*wanted.gateway)) : Bytes(),
                           attribute(RTA_OIF, bytesOf(wanted.interfaceIndex))}));
}

struct Neighbour {
    std::string address = "192.168.1.1";
    // Nullopt leaves out NDA_LLADDR, giving an entry without a link-layer address.
    std::optional<std::string> mac = "00:1A:2B:3C:4D:5E";
    std::int32_t interfaceIndex = 2;
    std::uint16_t state = NUD_REACHABLE;
};

inline Bytes neighbour(const Neighbour& wanted) {
    ndmsg header{};
    header.ndm_family = AF_INET;
    header.ndm_ifindex = wanted.interfaceIndex;
    header.ndm_state = wanted.state;
    header.ndm_type = RTN_UNICAST;
    return message(RTM_NEWNEIGH, joined({bytesOf(header), attribute(NDA_DST, ipv4(wanted.address)),
                                         wanted.mac ? attribute(NDA_LLADDR, mac(*wanted.mac)) : Bytes()}));
}

}  // namespace Velmorand::test::netlink
