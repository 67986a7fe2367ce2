#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace VelmorandCore {

// A callback slot that may be replaced or cleared, even by its own callback while it runs,
// and called again from within a call. A call shares the callback rather than copying it, so
// a large capture costs one allocation when it is set, not one per call.
template <class Signature>
class Callback;

template <class Result, class... Args>
class Callback<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    Callback() = default;
    Callback(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback>)
        Callback(F&& function) {  // NOLINT: set like a std::function
        assign(std::forward<F>(function));
    }

    Callback& operator=(std::nullptr_t) {
        function_.reset();
        return *this;
    }
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback>) Callback& operator=(F&& function) {
        assign(std::forward<F>(function));
        return *this;
    }

    explicit operator bool() const { return function_ != nullptr; }

    // An empty slot throws std::bad_function_call, as std::function does.
    Result operator()(Args... args) const {
        if (!function_) throw std::bad_function_call();
        const auto running = function_;  // stays alive if the callback replaces itself
        return (*running)(std::forward<Args>(args)...);
    }

private:
    template <class F>
    void assign(F&& function) {
        Function wrapped(std::forward<F>(function));
        if (wrapped) {
            function_ = std::make_shared<const Function>(std::move(wrapped));
        } else {
            function_.reset();
        }
    }

    std::shared_ptr<const Function> function_;
};

}  // namespace VelmorandCore
