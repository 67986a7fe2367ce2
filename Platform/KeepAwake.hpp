#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace Velmorand {

// One hold on the display; 0 is none.
struct KeepAwakeToken {
    std::uint64_t value = 0;
    bool operator==(const KeepAwakeToken&) const = default;
};

// Keeps the display from dimming and sleeping for want of input, as during a pause.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // Asks the desktop at once and gives the token at once. `taken` is posted to the loop once
    // the desktop has answered: true when at least one of its ways took hold. It never runs
    // after the token was released.
    virtual KeepAwakeToken hold(std::string_view reason, std::function<void(bool taken)> taken) = 0;
    // Gives the hold back, also whatever the desktop grants for it later. Unknown tokens are ignored.
    virtual void release(KeepAwakeToken token) = 0;
};

}  // namespace Velmorand
