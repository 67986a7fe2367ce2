#pragma once

#include <functional>
#include <optional>
#include <string>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Where the desktop's password-after-sleep setting can be read: its own status text, or the
// screen saver's ask-for-password switch and its delay. Read raw, so the parsing stays ours.
enum class PasswordSource { statusText, askForPassword, askForPasswordDelay };

// What a system tool said: its exit status and its output.
struct ToolAnswer {
    int status = 0;
    std::string text;
    bool operator==(const ToolAnswer&) const = default;
};

enum class SessionNotice { locked, unlocked };

// The user's session: its locked flag, the two ways to lock it and the password setting.
// Every answer and notice is posted to the main loop, never given inside the call.
class SessionLock {
public:
    virtual ~SessionLock() = default;
    // The last known locked flag; false when unknown. Quick, no side effects.
    virtual bool isLocked() const = 0;
    virtual void readPasswordSource(PasswordSource which, std::function<void(ToolAnswer)> done) = 0;
    // Puts the display to sleep; a status other than 0 means it did not.
    virtual void sleepDisplay(std::function<void(ToolAnswer)> done) = 0;
    // Asks the session to lock at once: none when asked, else why it cannot be.
    virtual void lockSessionNow(std::function<void(std::optional<std::string> unavailable)> done) = 0;
    // Each notice once, in the order the session sent them, duplicates too.
    virtual VelmorandCore::Subscription subscribe(std::function<void(SessionNotice)> handler) = 0;
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::PasswordSource> {
    static constexpr TextCase<Velmorand::PasswordSource> cases[] = {
        {Velmorand::PasswordSource::statusText, "status text"},
        {Velmorand::PasswordSource::askForPassword, "ask for password"},
        {Velmorand::PasswordSource::askForPasswordDelay, "ask for password delay"},
    };
};

template <>
struct VelmorandCore::EnumTable<Velmorand::SessionNotice> {
    static constexpr TextCase<Velmorand::SessionNotice> cases[] = {
        {Velmorand::SessionNotice::locked, "locked"},
        {Velmorand::SessionNotice::unlocked, "unlocked"},
    };
};
