#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Result.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The two numbers behind the desktop's password-after-sleep setting, when it has no status
// text: whether the screen saver asks for the password (0 no, anything else yes) and how many
// seconds after it starts.
enum class PasswordValue { askForPassword, askForPasswordDelay };

enum class SessionNotice { locked, unlocked };

// The user's session: its locked flag, the two ways to lock it and the password setting.
// Every answer and notice is posted to the main loop, never given inside the call.
class SessionLock {
public:
    virtual ~SessionLock() = default;
    // The last known locked flag; false when unknown. Quick, no side effects.
    virtual bool isLocked() const = 0;
    // The password setting in the desktop's own words, read raw so the parsing stays ours;
    // where the desktop has no such text, the reason.
    virtual void readPasswordStatus(std::function<void(Result<std::string>)> done) = 0;
    // One of the two numbers as the desktop stores it, or why it cannot be read.
    virtual void readPasswordValue(PasswordValue which, std::function<void(Result<std::int64_t>)> done) = 0;
    // Puts the display to sleep: none when it did, else why not.
    virtual void sleepDisplay(std::function<void(Failure)> done) = 0;
    // Asks the session to lock at once: none when asked, else why it cannot be.
    virtual void lockSessionNow(std::function<void(Failure)> done) = 0;
    // Each notice once, in the order the session sent them, duplicates too.
    virtual VelmorandCore::Subscription subscribe(std::function<void(SessionNotice)> handler) = 0;
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::PasswordValue> {
    static constexpr TextCase<Velmorand::PasswordValue> cases[] = {
        {Velmorand::PasswordValue::askForPassword, "ask for password"},
        {Velmorand::PasswordValue::askForPasswordDelay, "ask for password delay"},
    };
};

template <>
struct VelmorandCore::EnumTable<Velmorand::SessionNotice> {
    static constexpr TextCase<Velmorand::SessionNotice> cases[] = {
        {Velmorand::SessionNotice::locked, "locked"},
        {Velmorand::SessionNotice::unlocked, "unlocked"},
    };
};
