// Feeds arbitrary bytes to the readers of the kernel's network tables: rtnetlink dumps cut into
// datagrams, and the text of /proc/net/route and /proc/net/arp. None may crash; every address
// they read must be dotted IPv4, every MAC in its normal form, and the preferred route the
// lowest.

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.hpp"
#include "Platform/linux/NetworkTables.hpp"
#include "VelmorandCore/reports/NetworkIdentity.hpp"

using namespace Velmorand;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool isDotted(const std::string& text) {
    in_addr address{};
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

void isNormalMAC(const std::optional<std::string>& mac) {
    if (mac) check(VelmorandCore::NetworkIdentity::normalizedMAC(*mac) == mac);
}

void routes(const std::vector<DefaultRoute>& routes) {
    const auto best = preferredRoute(routes);
    check(best.has_value() == !routes.empty());
    for (const auto& route : routes) check(isDotted(route.gateway) && best->metric <= route.metric);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in({data, size});
    // Up to eight datagrams, each of a length the input chooses.
    std::vector<NetlinkDatagram> dump;
    for (int count = in.byte() % 9; count > 0; --count) {
        const std::size_t length = std::size_t(in.byte()) << 8 | in.byte();
        const auto piece = in.take(length);
        dump.emplace_back(piece.begin(), piece.end());
        endsNetlinkDump(dump.back());
    }
    if (const auto found = defaultRoutesFromDump(dump)) routes(*found);
    if (const auto neighbours = neighboursFromDump(dump)) {
        for (const auto& neighbour : *neighbours) {
            check(isDotted(neighbour.address));
            isNormalMAC(resolvedMAC(*neighbours, neighbour.address, std::nullopt));
            isNormalMAC(resolvedMAC(*neighbours, neighbour.address, neighbour.interfaceIndex));
        }
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    routes(defaultRoutesFromProc(text));
    isNormalMAC(resolvedMACFromProc(text, "192.168.1.1", ""));
    isNormalMAC(resolvedMACFromProc(text, "192.168.1.1", "wlan0"));
    return 0;
}
