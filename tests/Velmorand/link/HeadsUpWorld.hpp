#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Velmorand/link/CoordinatorWorld.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand::test {

// The coordinator's tick runs each second beside the engine's readings; the phone link queues
// every heads-up message while `phoneTakes` holds.
class HeadsUpWorld : public CoordinatorWorld {
protected:
    using DebugLogRecord = VelmorandCore::DebugLogRecord;
    using Event = VelmorandCore::Event;
    using HeadsUpIssue = VelmorandCore::HeadsUpIssue;
    using HeadsUpMessage = VelmorandCore::HeadsUpMessage;
    using MarkKind = LockLearningHooks::HeadsUpMark::Kind;
    using Seconds = VelmorandCore::Seconds;

    bool phoneTakes = true;
    std::optional<HeadsUpIssue> blocker;
    std::vector<DebugLogRecord::Kind> engineRecords;

    void SetUp() override {
        CoordinatorWorld::SetUp();
        monitor.onRecord = [this](const DebugLogRecord& record) { engineRecords.push_back(record.kind); };
        coordinator->onHeadsUp = [this](const HeadsUpMessage& message) {
            headsUps.push_back(message);
            return phoneTakes;
        };
        coordinator->headsUpBlocker = [this] { return blocker; };
        coordinator->canWarn = [] { return true; };
    }

    void second(double signal) {
        monitor.handle(Event::rssi(signal));
        tick();
        world.runFor(Seconds(1));
    }
    // Near long enough for the engine to arm.
    void armNear() {
        for (int i = 0; i < 7; ++i) second(-60);
    }
    // A signal under the warning level but above the lock level, until a warning is issued.
    std::uint16_t fadeUntilWarned() {
        for (int i = 0; i < 30 && !lastWarningID(); ++i) second(-72);
        EXPECT_TRUE(lastWarningID());
        return lastWarningID().value_or(0);
    }

    static std::string frame(HeadsUpMessage::Kind kind, std::uint16_t id) {
        return VelmorandCore::hexText(HeadsUpMessage{kind, id}.encode(), VelmorandCore::HexCase::upper, " ");
    }
    static std::string idBytes(std::uint16_t id) {
        const std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
        return VelmorandCore::hexText(bytes, VelmorandCore::HexCase::upper, " ");
    }
    std::string lastFrame() const {
        return headsUps.empty() ? "(none)" : frame(headsUps.back().kind, headsUps.back().id);
    }
    std::vector<MarkKind> markKinds() const {
        std::vector<MarkKind> kinds;
        for (const auto& mark : learning.marks) kinds.push_back(mark.kind);
        return kinds;
    }
    long marksOf(MarkKind kind) const {
        return std::count_if(learning.marks.begin(), learning.marks.end(),
                             [kind](const auto& mark) { return mark.kind == kind; });
    }
    std::optional<Diagnostics::Fields> lastLine(std::string_view event) const {
        for (auto it = logs.lines.rbegin(); it != logs.lines.rend(); ++it) {
            if (it->first == event) return it->second;
        }
        return std::nullopt;
    }
    std::size_t notesOf(std::string_view start) const {
        return static_cast<std::size_t>(std::count_if(logs.notes.begin(), logs.notes.end(),
                                                      [start](const auto& note) { return note.starts_with(start); }));
    }
};

}  // namespace Velmorand::test
