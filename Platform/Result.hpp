#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace Velmorand {

// Why an operation on the system failed: the OS's error number and its own words for it,
// which reach the log as they are. A code from elsewhere (a Bluetooth controller's) names its
// domain, so it is never taken for an error number.
struct SystemError {
    int code = 0;
    std::string text;
    std::string domain;  // empty for the OS's error numbers

    static SystemError fromErrno(int code);
    bool isMissing() const;  // no such file or folder
    bool operator==(const SystemError&) const = default;
};

// Nothing on success, the reason on failure.
using Failure = std::optional<SystemError>;

// A value, or the reason there is none.
template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}            // NOLINT: returned like the value
    Result(SystemError error) : state_(std::move(error)) {}  // NOLINT

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const SystemError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, SystemError> state_;
};

}  // namespace Velmorand
