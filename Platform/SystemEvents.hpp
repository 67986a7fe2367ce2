#pragma once

#include <functional>
#include <utility>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

enum class SystemEvent { willSleep, didWake, willPowerOff, willTerminate, becameActive };

// Keeps a coming sleep or power-off waiting while it lives (at most `longestSleepHold`), so a
// handler can finish its work first. Ends when released or destroyed.
class [[nodiscard]] SleepHold {
public:
    SleepHold() = default;
    explicit SleepHold(std::function<void()> release) : release_(std::move(release)) {}
    SleepHold(SleepHold&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    SleepHold& operator=(SleepHold&& other) noexcept {
        if (this != &other) {
            release();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    SleepHold(const SleepHold&) = delete;
    SleepHold& operator=(const SleepHold&) = delete;
    ~SleepHold() { release(); }

    void release() {
        if (auto release = std::exchange(release_, nullptr)) release();
    }

private:
    std::function<void()> release_;
};

inline constexpr VelmorandCore::Seconds longestSleepHold{3};

// Power and app events. Each is posted to the main loop; subscribers run in the order they
// subscribed.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;
    virtual VelmorandCore::Subscription subscribe(std::function<void(SystemEvent)> handler) = 0;
    // Taken by a will-sleep or will-power-off handler that needs time.
    virtual SleepHold holdSleep() = 0;
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::SystemEvent> {
    static constexpr TextCase<Velmorand::SystemEvent> cases[] = {
        {Velmorand::SystemEvent::willSleep, "will sleep"},
        {Velmorand::SystemEvent::didWake, "did wake"},
        {Velmorand::SystemEvent::willPowerOff, "will power off"},
        {Velmorand::SystemEvent::willTerminate, "will terminate"},
        {Velmorand::SystemEvent::becameActive, "became active"},
    };
};
