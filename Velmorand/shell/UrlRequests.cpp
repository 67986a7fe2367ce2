#include "Velmorand/shell/UrlRequests.hpp"

#include <algorithm>
#include <utility>

#include "Velmorand/shell/UrlCommands.hpp"

namespace Velmorand {

UrlRequests::UrlRequests(Target target) : target_(std::move(target)) {}

UrlRequests::~UrlRequests() {
    if (holding_) target_.settings->releaseWrites();
}

void UrlRequests::add(std::vector<std::string> urls, std::function<void()> showSettings) {
    queue_.push_back({std::move(urls), std::move(showSettings)});
    if (queue_.size() == 1) schedule();
}

void UrlRequests::schedule() {
    target_.loop.post(lifetime_.guard([this] { turn(); }));
}

void UrlRequests::turn() {
    Request& request = queue_.front();
    if (next_ == 0) {
        if (target_.settings) {
            target_.settings->holdWrites();
            holding_ = true;
        }
        if (request.showSettings && UrlCommands::asksForSettings(request.urls)) request.showSettings();
    }
    const std::size_t end = std::min(next_ + urlsPerTurn, request.urls.size());
    for (; next_ < end; ++next_) target_.handleURL(request.urls[next_]);
    if (next_ == request.urls.size()) {
        queue_.pop_front();
        next_ = 0;
        if (std::exchange(holding_, false)) target_.settings->releaseWrites();
    }
    if (!queue_.empty()) schedule();
}

}  // namespace Velmorand
