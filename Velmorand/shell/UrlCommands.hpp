#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/Preferences.hpp"

namespace Velmorand {

// The commands other apps and scripts give through "velmorand://" URLs: "settings" shows the
// settings window (once for a request, before its other URLs, by whoever carries the request
// out), "pause" and "resume" pause locking for them while the user allows it.
// Scheme and host are compared on the URL's own text, without regard to case (RFC 3986).
class UrlCommands {
public:
    static constexpr std::string_view scheme = "velmorand";
    static constexpr std::int64_t defaultMinutes = 60;
    static constexpr std::int64_t fewestMinutes = 1;
    static constexpr std::int64_t mostMinutes = 240;

    // What the commands reach; all of it outlives the commands.
    struct Target {
        const Preferences& preferences;
        LockCoordinator& lock;
        std::function<void(std::string_view)> note;  // a free-text line of the debug log
    };

    explicit UrlCommands(Target target);

    // Whether a request shows the settings window: one of its URLs is our "settings".
    static bool asksForSettings(std::span<const std::string> urls);
    // One URL of our scheme; hosts other than "pause" and "resume" do nothing.
    void handleURL(std::string_view url);

private:
    void pause(std::string_view query);

    Target target_;
};

}  // namespace Velmorand
