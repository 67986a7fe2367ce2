#pragma once

#include <cstdint>

#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// The engine's only input, applied one at a time.
struct Event {
    enum class Kind : std::uint8_t {
        rssi,
        tick,
        connectionLost,
        connectionRestored,
        screenLocked,
        screenUnlocked,
        sleep,
        wake,
        pause,
        resume,
        stillHere,
        lock,  // never an input: the debug log's marker where the engine decided to lock
    };

    Kind kind = Kind::tick;
    double value = 0;  // dBm, for rssi only

    static constexpr Event rssi(double dBm) { return {Kind::rssi, dBm}; }
    static constexpr Event tick() { return {Kind::tick}; }
    static constexpr Event connectionLost() { return {Kind::connectionLost}; }
    static constexpr Event connectionRestored() { return {Kind::connectionRestored}; }
    static constexpr Event screenLocked() { return {Kind::screenLocked}; }
    static constexpr Event screenUnlocked() { return {Kind::screenUnlocked}; }
    static constexpr Event sleep() { return {Kind::sleep}; }
    static constexpr Event wake() { return {Kind::wake}; }
    static constexpr Event pause() { return {Kind::pause}; }
    static constexpr Event resume() { return {Kind::resume}; }
    static constexpr Event stillHere() { return {Kind::stillHere}; }

    // Same case and, for a reading, numerically equal (NaN equals nothing).
    constexpr bool operator==(const Event& other) const {
        return kind == other.kind && (kind != Kind::rssi || value == other.value);
    }
};

// The texts are the debug log's event column.
template <>
struct EnumTable<Event::Kind> {
    using Kind = Event::Kind;
    static constexpr TextCase<Kind> cases[] = {
        {Kind::rssi, "rssi"},
        {Kind::tick, "tick"},
        {Kind::connectionLost, "connection_lost"},
        {Kind::connectionRestored, "connection_restored"},
        {Kind::screenLocked, "screen_locked"},
        {Kind::screenUnlocked, "screen_unlocked"},
        {Kind::sleep, "sleep"},
        {Kind::wake, "wake"},
        {Kind::pause, "pause"},
        {Kind::resume, "resume"},
        {Kind::stillHere, "still_here"},
        {Kind::lock, "lock"},
    };
};

enum class Decision : std::uint8_t { none, lock };

}  // namespace VelmorandCore
