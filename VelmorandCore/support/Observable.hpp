#pragma once

// A value that tells its observers when it changes, without Qt. The app's controllers and
// views observe the core's models through it; the Qt layer bridges it to signals.
//
// Observers may subscribe, unsubscribe themselves or others, set the value again, or even
// destroy the owner of the value during a notification: the observer list and the value
// live in a shared registry that a running notification keeps alive.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace VelmorandCore {

namespace detail {
class ObserverRegistryBase {
public:
    virtual ~ObserverRegistryBase() = default;
    virtual void remove(std::uint64_t id) = 0;
};
}  // namespace detail

// Keeps one observer subscribed for as long as it lives. Outliving the observed value is fine.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ObserverRegistryBase> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}
    Subscription(Subscription&& other) noexcept
        : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            registry_ = std::move(other.registry_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    // The observer is not called again, not even later in a notification that is under way.
    void cancel() {
        if (auto registry = registry_.lock()) registry->remove(id_);
        registry_.reset();
        id_ = 0;
    }

private:
    std::weak_ptr<detail::ObserverRegistryBase> registry_;
    std::uint64_t id_ = 0;
};

template <class T>
class Observable {
public:
    using Observer = std::function<void(const T&)>;

    Observable() : registry_(std::make_shared<Registry>()) {}
    explicit Observable(T initial) : registry_(std::make_shared<Registry>(std::move(initial))) {}
    // Subscriptions point at this one value; a copy would leave them behind.
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return registry_->value; }

    // Stores the value and, only when it differs from the old one by T's equality, tells
    // every observer. Gives whether observers were told.
    bool set(T newValue) {
        const bool changed = !(newValue == registry_->value);
        registry_->value = std::move(newValue);
        if (changed) Registry::notify(registry_);
        return changed;
    }

    // Changes the value in place and tells every observer, also when it comes out equal: a
    // learning step is news to observers even when it left the value as it was.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(registry_->value);
        Registry::notify(registry_);
    }

    // The observer is called with each changed value, not with the current one.
    Subscription observe(Observer observer) const {
        const auto id = ++registry_->lastId;
        registry_->entries.push_back({id, std::make_shared<Observer>(std::move(observer))});
        return Subscription(registry_, id);
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Observer> observer;  // empty once removed during a notification
    };

    struct Registry final : detail::ObserverRegistryBase {
        Registry() = default;
        explicit Registry(T initial) : value(std::move(initial)) {}

        T value{};
        std::vector<Entry> entries;
        std::uint64_t lastId = 0;
        std::uint64_t round = 0;
        int depth = 0;  // notifications under way; entries are only erased at depth 0
        bool hasRemoved = false;

        void remove(std::uint64_t id) override {
            const auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
            if (it == entries.end()) return;
            if (depth > 0) {
                it->observer.reset();
                hasRemoved = true;
            } else {
                entries.erase(it);
            }
        }

        static void notify(std::shared_ptr<Registry> self) {
            struct DepthGuard {
                Registry& registry;
                explicit DepthGuard(Registry& r) : registry(r) { ++registry.depth; }
                ~DepthGuard() {
                    if (--registry.depth == 0 && registry.hasRemoved) {
                        std::erase_if(registry.entries, [](const Entry& e) { return !e.observer; });
                        registry.hasRemoved = false;
                    }
                }
            } guard(*self);
            const auto thisRound = ++self->round;
            // Observers added during the round wait for the next change. A newer change,
            // set by an observer, has told everyone already: this round stops so that no
            // observer is told the older value last.
            const auto count = self->entries.size();
            for (std::size_t i = 0; i < count && self->round == thisRound; ++i) {
                const auto observer = self->entries[i].observer;  // stays alive if it unsubscribes itself
                if (observer) (*observer)(self->value);
            }
        }
    };

    std::shared_ptr<Registry> registry_;
};

}  // namespace VelmorandCore
