#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// The network the computer is on, as the trusted-network controller sees it, and the names the
// phone shows for the computer. The router's MAC comes from the kernel's own tables: no
// process runs and no outside text reaches a command line.
class NetworkInfo {
public:
    // A burst of changes (a link coming up brings routes, addresses and neighbours at once)
    // becomes one notice this long after its first change.
    static constexpr VelmorandCore::Seconds changeSettleTime{0.5};

    virtual ~NetworkInfo() = default;

    // The default route's gateway as dotted IPv4 ("192.168.1.1"); none without one. Quick
    // enough to ask on the main loop.
    virtual std::optional<std::string> routerIPv4() const = 0;
    // The MAC address the neighbour table holds for `ip`, as "aa:bb:cc:dd:ee:ff", on a later
    // turn of the loop; none when unresolved, and at once none for any text that is not a
    // dotted IPv4 address (then nothing is read).
    virtual void routerMAC(std::string_view ip, std::function<void(std::optional<std::string>)> done) = 0;
    // Told, on a later turn, after the routes, addresses, neighbours or links may have changed.
    // What changed is not said.
    virtual VelmorandCore::Subscription subscribe(std::function<void()> handler) = 0;
    // The name the user gave the computer, else its host name; none when neither is known.
    virtual std::optional<std::string> computerName() const = 0;
    // The computer's host name; none when unknown.
    virtual std::optional<std::string> localHostName() const = 0;
};

// Four decimal numbers of 0 to 255 split by dots, as inet_pton reads them; no other text.
bool isDottedIPv4(std::string_view text);

}  // namespace Velmorand
