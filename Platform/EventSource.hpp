#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Hands each event to every subscriber, in the order they subscribed. Built on Observable
// (which tells only of changes) by numbering the events; emit from a task of its own, not
// from inside a subscriber, since a nested emit ends the round of the outer one.
template <class Event>
class EventSource {
public:
    VelmorandCore::Subscription subscribe(std::function<void(Event)> handler) const {
        return latest_.observe([handler = std::move(handler)](const Numbered& numbered) { handler(numbered.event); });
    }

    void emit(Event event) { latest_.set({latest_.value().number + 1, event}); }

private:
    struct Numbered {
        std::uint64_t number = 0;
        Event event{};
        bool operator==(const Numbered& other) const { return number == other.number; }
    };

    VelmorandCore::Observable<Numbered> latest_;
};

}  // namespace Velmorand
