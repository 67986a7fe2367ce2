#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>
#include <vector>

#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// A tray host's watcher, as KDE and GNOME's AppIndicator extension run it, on dbusmock: items
// register with it, and it says that a host shows them. Stopped when it ends.
class FakeStatusNotifierWatcher {
public:
    explicit FakeStatusNotifierWatcher(PrivateBus& bus);
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    // The service names of the items registered so far, in order.
    std::vector<QString> registeredItems();

private:
    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

}  // namespace Velmorand::test
