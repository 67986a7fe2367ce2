/*
 * Keeps every value in memory and writes the whole map through the backend's `persist` after each
 * change. `setData` and `remove` both go through `save`, which counts the change while writes are
 * held and otherwise persists at once. `releaseWrites` turns a run of held changes into one save.
 * A failed persist sets `failing_`, logs once and arms a single uptime retry; the next success
 * logs the recovery.
 */
#include "Platform/CachedKeyValueStore.hpp"

#include <utility>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {
constexpr std::size_t longestShownValue = 120;
}

CachedKeyValueStore::CachedKeyValueStore(Values loaded, MainLoop& loop, SystemLog& log,
                                         VelmorandCore::Seconds retryDelay)
    : values_(std::move(loaded)), loop_(loop), log_(log), retryDelay_(retryDelay) {}

CachedKeyValueStore::~CachedKeyValueStore() {
    // The retry task captures `this`, so it must not outlive the store.
    if (retry_) loop_.cancel(*retry_);
}

std::optional<std::string> CachedKeyValueStore::data(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void CachedKeyValueStore::setData(std::string_view key, std::string bytes) {
    const auto change = "set " + describeChange(key, bytes);
    values_.insert_or_assign(std::string(key), std::move(bytes));
    save(change);
}

void CachedKeyValueStore::remove(std::string_view key) {
    const auto it = values_.find(key);
    // Removing an absent key writes nothing.
    if (it == values_.end()) return;
    values_.erase(it);
    save("remove " + std::string(key));
}

void CachedKeyValueStore::holdWrites() { ++holds_; }

void CachedKeyValueStore::releaseWrites() {
    // An unmatched release is ignored, and only the outermost release saves. Example: hold, hold,
    // two `setData` calls, release leaves holds at 1; the second release saves "2 changes, the
    // last: set …".
    if (holds_ == 0 || --holds_ > 0 || heldChanges_ == 0) return;
    const std::size_t count = std::exchange(heldChanges_, 0);
    const std::string last = std::exchange(lastHeldChange_, {});
    save(count == 1 ? last : std::to_string(count) + " changes, the last: " + last);
}

void CachedKeyValueStore::save(std::string_view change) {
    if (holds_ > 0) {
        ++heldChanges_;
        lastHeldChange_ = change;
        return;
    }
    const auto failure = persist(values_, change);
    if (!failure) {
        if (failing_) log_.info(logSubsystem, "settings", "Settings saved again to " + place() + ".");
        failing_ = false;
        return;
    }
    if (!failing_) {
        log_.info(logSubsystem, "settings",
                  "Could not save settings to " + place() + ": " + failure->text + ". Trying again.");
    }
    failing_ = true;
    // At most one retry waits. It checks `failing_` again because a later change may already have
    // saved.
    if (!retry_) {
        retry_ = loop_.after(TimerClock::uptime, retryDelay_, [this] {
            retry_.reset();
            if (failing_) save("retry");
        });
    }
}

std::string describeChange(std::string_view key, std::string_view bytes) {
    std::string text(key);
    text += " = ";
    for (std::size_t i = 0; i < bytes.size() && i < longestShownValue; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // A backslash is escaped too, so a "\x" in the text always starts an escape.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            VelmorandCore::appendHex(text, c);
        }
    }
    // A 200-byte value shows its first 120 bytes, then "...".
    if (bytes.size() > longestShownValue) text += "...";
    return text;
}

}  // namespace Velmorand
