#include "VelmorandCore/engine/SignalTrace.hpp"

#include <algorithm>
#include <cmath>

namespace VelmorandCore {
namespace {

// Times from the first record, so that stored traces do not depend on the uptime.
std::string relativeText(std::vector<DebugLogRecord> records) {
    if (!records.empty()) {
        const Seconds origin = records.front().time.time_since_epoch();
        for (auto& record : records) record.time -= origin;
    }
    return DebugLogRecord::csvText(records);
}

}  // namespace

void SignalTrace::append(const DebugLogRecord& record) {
    if (!std::isfinite(uptimeSeconds(record.time))) return;
    records_.push_back(record);
    const Uptime cutoff = record.time - keepSpan;
    // Records arrive in time order: only an aged-out first record means there is work.
    if (records_.front().time < cutoff) {
        std::erase_if(records_, [cutoff](const DebugLogRecord& r) { return r.time < cutoff; });
    }
}

std::vector<DebugLogRecord> SignalTrace::records(Seconds last, Uptime now) const {
    std::vector<DebugLogRecord> inside;
    const Uptime from = now - last;
    for (const auto& record : records_) {
        if (record.kind != DebugLogRecord::Kind::lock && from <= record.time && record.time <= now) {
            inside.push_back(record);
        }
    }
    return inside;
}

std::vector<SignalTrace::Interval> SignalTrace::intervals(Seconds last, Uptime now) const {
    std::vector<Interval> bands;
    bool open = false;
    Uptime openedAt;
    for (const auto& record : records_) {
        if (record.kind == DebugLogRecord::Kind::lock || record.time > now) continue;
        if (record.phase == Phase::paused) {
            if (!open) openedAt = record.time;
            open = true;
        } else if (open) {
            bands.push_back({openedAt, std::max(record.time, openedAt)});
            open = false;
        }
    }
    if (open) bands.push_back({openedAt, std::max(now, openedAt)});

    const Uptime windowStart = now - last;
    std::erase_if(bands, [windowStart](const Interval& band) { return !(band.end >= windowStart); });
    for (auto& band : bands) band.start = std::max(band.start, windowStart);
    return bands;
}

std::string SignalTrace::window(Seconds last, Uptime now) const { return relativeText(records(last, now)); }

std::string SignalTrace::lockSnapshot(const Status& status, Uptime now) const {
    auto snapshot = records(snapshotSpan, now);
    if (!snapshot.empty()) snapshot.push_back(DebugLogRecord::lockMarker(status, now));
    return relativeText(std::move(snapshot));
}

}  // namespace VelmorandCore
