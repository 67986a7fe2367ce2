#pragma once

#include <memory>
#include <utility>

namespace Velmorand {

// Lets an object hand out callbacks that outlive it: posted tasks, timers and late replies
// made through `guard` do nothing once their owner is gone. Declare it as the owner's last
// member, so it goes first and no guarded callback runs during the rest of its destruction.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // `fn` wrapped so that it runs only while the owner lives; otherwise the call does nothing.
    template <class F>
    auto guard(F fn) const {
        return [alive = std::weak_ptr<const Token>(token_), fn = std::move(fn)](auto&&... args) mutable {
            if (alive.lock()) fn(std::forward<decltype(args)>(args)...);
        };
    }

    // Whether the owner still lives, for a capture that must decide more than whether to run.
    class Witness {
    public:
        bool alive() const { return !token_.expired(); }

    private:
        friend class Lifetime;
        explicit Witness(std::weak_ptr<const void> token) : token_(std::move(token)) {}
        std::weak_ptr<const void> token_;
    };
    Witness witness() const { return Witness(token_); }

private:
    struct Token {};
    std::shared_ptr<const Token> token_ = std::make_shared<const Token>();
};

}  // namespace Velmorand
