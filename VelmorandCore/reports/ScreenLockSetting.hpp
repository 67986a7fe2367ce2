#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace VelmorandCore {

// When the desktop asks for the password after the screen saver starts or the display
// sleeps. Read before each lock: with `immediately`, putting the display to sleep locks.
class ScreenLockSetting {
public:
    enum class Kind : std::uint8_t { delay, immediately, off, unknown };

    static constexpr ScreenLockSetting delay(std::int64_t seconds) { return ScreenLockSetting(Kind::delay, seconds); }
    static constexpr ScreenLockSetting immediately() { return ScreenLockSetting(Kind::immediately, 0); }
    static constexpr ScreenLockSetting off() { return ScreenLockSetting(Kind::off, 0); }
    static constexpr ScreenLockSetting unknown() { return ScreenLockSetting(Kind::unknown, 0); }

    // From the screen-lock tool's status text (its whole output): "screenlock is off", "delay
    // is immediate" or "delay is <seconds>", in any case; anything else is unknown.
    static ScreenLockSetting fromStatusText(std::string_view text);

    // From the screen saver's "askForPassword" and "askForPasswordDelay" values, each
    // missing when it could not be read.
    static ScreenLockSetting fromDefaults(std::optional<std::int64_t> askForPassword,
                                          std::optional<std::int64_t> askForPasswordDelay);

    constexpr Kind kind() const { return kind_; }
    constexpr std::int64_t seconds() const { return seconds_; }  // 0 but for a delay
    constexpr bool isImmediate() const { return kind_ == Kind::immediately; }

    bool operator==(const ScreenLockSetting&) const = default;

private:
    constexpr ScreenLockSetting(Kind kind, std::int64_t seconds) : kind_(kind), seconds_(seconds) {}

    Kind kind_;
    std::int64_t seconds_;
};

}  // namespace VelmorandCore
