#include "VelmorandCore/engine/SignalTrace.hpp"

#include <algorithm>
#include <cmath>

namespace VelmorandCore {
namespace {

// Times from the first record, so that stored traces do not depend on the uptime.
std::string relativeText(std::vector<DebugLogRecord> records) {
    if (!records.empty()) {
        const double origin = records.front().time;
        for (auto& record : records) record.time -= origin;
    }
    return DebugLogRecord::csvText(records);
}

}  // namespace

void SignalTrace::append(const DebugLogRecord& record) {
    if (!std::isfinite(record.time)) return;
    records_.push_back(record);
    const double cutoff = record.time - keepSeconds;
    // Records arrive in time order: only an aged-out first record means there is work.
    if (records_.front().time < cutoff) {
        std::erase_if(records_, [cutoff](const DebugLogRecord& r) { return r.time < cutoff; });
    }
}

std::vector<DebugLogRecord> SignalTrace::records(double last, double now) const {
    std::vector<DebugLogRecord> inside;
    const double from = now - last;
    for (const auto& record : records_) {
        if (record.kind != DebugLogRecord::Kind::lock && from <= record.time && record.time <= now) {
            inside.push_back(record);
        }
    }
    return inside;
}

std::vector<SignalTrace::Interval> SignalTrace::intervals(double last, double now) const {
    std::vector<Interval> bands;
    bool open = false;
    double openedAt = 0;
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

    const double windowStart = now - last;
    std::erase_if(bands, [windowStart](const Interval& band) { return !(band.end >= windowStart); });
    for (auto& band : bands) band.start = std::max(band.start, windowStart);
    return bands;
}

std::string SignalTrace::window(double last, double now) const { return relativeText(records(last, now)); }

std::string SignalTrace::lockSnapshot(const Status& status, double now) const {
    auto snapshot = records(snapshotSeconds, now);
    if (!snapshot.empty()) snapshot.push_back(DebugLogRecord::lockMarker(status, now));
    return relativeText(std::move(snapshot));
}

}  // namespace VelmorandCore
