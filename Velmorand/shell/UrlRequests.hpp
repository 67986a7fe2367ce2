#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CachedKeyValueStore.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"

namespace Velmorand {

// The open requests that later copies hand over, carried out on later turns of the loop in the
// order they came: the copy that asked has its answer before the first URL runs, and a long
// request goes a slice at a time, so the app keeps answering in between. The settings are
// written once for a whole request, not once for each of its commands.
class UrlRequests {
public:
    static constexpr std::size_t urlsPerTurn = 100;

    struct Target {
        MainLoop& loop;
        std::function<void(std::string_view)> handleURL;  // one command
        CachedKeyValueStore* settings = nullptr;          // none: each change is written as it comes
    };

    explicit UrlRequests(Target target);
    // Anything held is written before the requests left over go.
    ~UrlRequests();
    UrlRequests(const UrlRequests&) = delete;
    UrlRequests& operator=(const UrlRequests&) = delete;

    // `showSettings` runs first, once, when one of the URLs asks for the settings window.
    void add(std::vector<std::string> urls, std::function<void()> showSettings);

private:
    struct Request {
        std::vector<std::string> urls;
        std::function<void()> showSettings;
    };
    void schedule();
    void turn();

    Target target_;
    std::deque<Request> queue_;
    std::size_t next_ = 0;  // in the first request
    bool holding_ = false;
    Lifetime lifetime_;
};

}  // namespace Velmorand
