#include "VelmorandCore/link/HeadsUp.hpp"

namespace VelmorandCore {

HeadsUp::HeadsUp(std::uint16_t nextID) : nextID_(nextID == 0 ? 1 : nextID) {}

HeadsUp::Action HeadsUp::step(const Status& status, std::optional<double> warnLevel, bool force, Uptime now) {
    if (status.phase != Phase::armed || !status.isConnected || status.atTheMac) {
        endStretch();
        belowSince_.reset();
        return cancelActive();
    }

    const std::optional<double> smoothed = status.smoothedRSSI;
    if (!warnLevel) {
        belowSince_.reset();
    } else if (smoothed) {
        if (*warnLevel > *smoothed) {
            if (!belowSince_) belowSince_ = now;
        } else if (*smoothed >= *warnLevel + hysteresis) {
            belowSince_.reset();
        }
        // Between the warn level and the hysteresis band: as it was.
    }

    if (!status.lockDeadline && !belowSince_) {
        endStretch();
        return cancelActive();
    }
    if (warnedThisStretch_) return Action::none();

    const bool heldBelow =
        warnLevel && smoothed && belowSince_ && *warnLevel > *smoothed && now - *belowSince_ >= belowHold;
    const bool deadlineNear = status.lockDeadline && *status.lockDeadline - now <= leadTime;
    if (!force && !heldBelow && !deadlineNear) return Action::none();
    if (lastWarnedAt_ && now - *lastWarnedAt_ < spacing && !force) return Action::none();

    lastWarnedAt_ = now;
    stretchWarnedAt_ = now;
    warnedThisStretch_ = true;
    const std::uint16_t id = nextID_;
    nextID_ = id == 0xFFFF ? 1 : static_cast<std::uint16_t>(id + 1);
    activeID_ = id;
    return Action::warn(id);
}

bool HeadsUp::end(std::uint16_t id) {
    if (activeID_ != id) return false;
    activeID_.reset();
    return true;
}

void HeadsUp::forgetWarning() {
    activeID_.reset();
    stretchWarnedAt_.reset();
    lastWarnedAt_.reset();
    warnedThisStretch_ = false;
}

void HeadsUp::clearTimes() {
    stretchWarnedAt_.reset();
    belowSince_.reset();
    lastWarnedAt_.reset();
    warnedThisStretch_ = false;
}

void HeadsUp::endStretch() {
    stretchWarnedAt_.reset();
    warnedThisStretch_ = false;
}

HeadsUp::Action HeadsUp::cancelActive() {
    if (!activeID_) return Action::none();
    const std::uint16_t id = *activeID_;
    activeID_.reset();
    return Action::cancel(id);
}

}  // namespace VelmorandCore
