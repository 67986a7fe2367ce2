#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "VelmorandCore/support/EnumTable.hpp"

namespace Velmorand {

// How the screen is locked; the lock task always asks for `automatic`, which picks one of the
// other two from the password setting.
enum class LockMethod : std::uint8_t { automatic, displaySleep, sessionLock };

// The method as outcome texts name it.
std::string_view outcomeName(LockMethod method);

// The result of one attempt to lock the screen, and the text that ends the status line.
struct LockOutcome {
    class Result {
    public:
        enum class Kind : std::uint8_t { locked, alreadyLocked, notLocked };

        static Result locked(LockMethod method) { return Result(Kind::locked, method); }
        static Result alreadyLocked() { return Result(Kind::alreadyLocked, LockMethod::automatic); }
        static Result notLocked() { return Result(Kind::notLocked, LockMethod::automatic); }

        Kind kind() const { return kind_; }
        LockMethod method() const { return method_; }  // what locked; only for `locked`
        bool operator==(const Result& other) const {
            return kind_ == other.kind_ && (kind_ != Kind::locked || method_ == other.method_);
        }

    private:
        Result(Kind kind, LockMethod method) : kind_(kind), method_(method) {}
        Kind kind_;
        LockMethod method_;
    };

    Result result;
    std::string detail;
    bool operator==(const LockOutcome&) const = default;
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::LockMethod> {
    static constexpr TextCase<Velmorand::LockMethod> cases[] = {
        {Velmorand::LockMethod::automatic, "automatic"},
        {Velmorand::LockMethod::displaySleep, "displaySleep"},
        {Velmorand::LockMethod::sessionLock, "sessionLock"},
    };
};
