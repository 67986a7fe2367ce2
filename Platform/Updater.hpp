#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/MainLoop.hpp"

namespace Velmorand {

// Reads the maker's update feed. It never installs anything itself: a newer build is only
// announced, and installing it is what `installNow` does, which may be no more than opening
// a download page. Every event is posted to the main loop.
class Updater {
public:
    // The domain of the updater's own errors, and its code for "no newer build".
    static constexpr std::string_view errorDomain = "Velmorand.Updater";
    static constexpr std::int64_t noUpdateCode = 1001;

    enum class CheckKind {
        informationOnly,  // asks whether a newer build exists, and nothing more
        background,       // readies a newer build and reports it through `readyToInstall`
    };

    struct Item {
        std::string displayVersion;  // "1.4.2"
        std::string build;           // dot-separated numbers, "57"

        // "1.4.2 (57)": how the app names an update.
        std::string displayString() const { return displayVersion + " (" + build + ")"; }
        bool operator==(const Item&) const = default;
    };

    struct Error {
        std::string domain;
        std::int64_t code = 0;
        std::string description;  // in words for the user

        bool operator==(const Error&) const = default;
    };

    struct Events {
        std::function<void(const Item&)> updateFound;
        std::function<void(CheckKind, const std::optional<Error>&)> cycleFinished;
        // A newer build is ready; running `installNow` installs it or shows where to get it.
        std::function<void(const Item&, Task installNow)> readyToInstall;
    };

    virtual ~Updater() = default;
    virtual void setEvents(Events events) = 0;
    // A check is under way.
    virtual bool busy() const = 0;
    virtual void check(CheckKind kind) = 0;
};

// Orders two builds of dot-separated numbers as the updater does: component by component,
// a missing component counting as 0 ("1.2" == "1.2.0"). Nothing when either is not such a text.
std::optional<std::strong_ordering> compareBuilds(std::string_view a, std::string_view b);

}  // namespace Velmorand
