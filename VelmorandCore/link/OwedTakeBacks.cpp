#include "VelmorandCore/link/OwedTakeBacks.hpp"

#include <algorithm>

namespace VelmorandCore {

OwedTakeBacks::Entry* OwedTakeBacks::find(std::uint16_t id) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return entry == entries_.end() ? nullptr : &*entry;
}

void OwedTakeBacks::owe(std::uint16_t id, ContinuousInstant now) {
    if (!find(id)) entries_.push_back({.id = id, .owedAt = now});
}

void OwedTakeBacks::markSent(std::uint16_t id, ContinuousInstant now) {
    if (auto* entry = find(id)) {
        ++entry->tries;
        entry->lastTry = now;
        entry->inFlight = true;
    }
}

void OwedTakeBacks::settle(std::uint16_t id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void OwedTakeBacks::writeFailed(std::uint16_t id) {
    if (auto* entry = find(id)) entry->inFlight = false;
}

void OwedTakeBacks::resetInFlight() {
    for (auto& entry : entries_) {
        entry.lastTry.reset();
        entry.inFlight = false;
    }
}

std::vector<std::uint16_t> OwedTakeBacks::due(bool canSend, ContinuousInstant now) {
    std::erase_if(entries_, [now](const Entry& e) {
        return now - e.owedAt > giveUpAfter || (e.tries >= maxTries && !e.inFlight);
    });
    if (!canSend) return {};
    std::vector<std::uint16_t> result;
    for (const auto& entry : entries_) {
        if (entry.tries < maxTries && (!entry.lastTry || now - *entry.lastTry >= retryInterval))
            result.push_back(entry.id);
    }
    return result;
}

std::vector<std::uint16_t> OwedTakeBacks::ids() const {
    std::vector<std::uint16_t> result;
    for (const auto& entry : entries_) result.push_back(entry.id);
    return result;
}

}  // namespace VelmorandCore
