#pragma once

#include <functional>
#include <vector>

#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Redraws a view once on the next loop turn after any of the values it shows changed, however
// many changed on this turn: a burst of model changes costs one refresh, and a refresh never
// runs inside the change that caused it.
class ViewRefresh {
public:
    ViewRefresh(MainLoop& loop, std::function<void()> refresh) : loop_(loop), refresh_(std::move(refresh)) {}
    ViewRefresh(const ViewRefresh&) = delete;
    ViewRefresh& operator=(const ViewRefresh&) = delete;

    template <class T>
    void watch(const VelmorandCore::Observable<T>& value) {
        subscriptions_.push_back(value.observe([this](const T&) { schedule(); }));
    }

    // Only a change of the part the view shows, for a value that changes far more often (the
    // engine's status changes with every reading; a page may show only its phase).
    template <class T, class Part>
    void watch(const VelmorandCore::Observable<T>& value, Part part) {
        subscriptions_.push_back(value.observe([this, part, shown = part(value.value())](const T& changed) mutable {
            auto now = part(changed);
            if (now == shown) return;
            shown = std::move(now);
            schedule();
        }));
    }

    // For a change that comes by other means than an observable value.
    void schedule();

private:
    MainLoop& loop_;
    std::function<void()> refresh_;
    std::vector<VelmorandCore::Subscription> subscriptions_;
    bool pending_ = false;
    Lifetime lifetime_;
};

}  // namespace Velmorand
