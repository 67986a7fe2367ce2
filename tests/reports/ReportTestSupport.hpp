#pragma once

#include <ostream>
#include <variant>

#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/reports/ReportSession.hpp"
#include "VelmorandCore/reports/ReportTransfer.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

namespace test {

// Continuous instants from plain seconds, so that timelines stay short to read.
constexpr ContinuousInstant ct(double seconds) { return ContinuousInstant(Seconds(seconds)); }

}  // namespace test

// Readable failures for the report values.

inline void PrintTo(const ReportSection& section, std::ostream* out) {
    *out << name(section.side) << " {";
    for (const auto& block : section.blocks)
        *out << " block " << block.title << ": " << block.lines.size() << " lines;";
    *out << " " << section.events.size() << " events";
    if (!section.events.empty()) {
        *out << " from " << section.events.front().text.substr(0, 12) << " to "
             << section.events.back().text.substr(0, 12);
    }
    *out << "; notes:";
    for (const auto& note : section.notes) *out << " \"" << note << "\"";
    *out << " }";
}

inline void PrintTo(const ReportPacket& packet, std::ostream* out) {
    *out << "#" << packet.id << " ";
    std::visit(
        [&](const auto& body) {
            using Body = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Body, ReportPacket::Header>) {
                *out << "header(" << body.total << " B, " << body.chunks << " chunks, crc " << body.crc << ", clock "
                     << body.clockMillis << ", built " << body.builtMillis << ")";
            } else if constexpr (std::is_same_v<Body, ReportPacket::Chunk>) {
                *out << "chunk(" << body.index << ", " << body.bytes.size() << " B)";
            } else if constexpr (std::is_same_v<Body, ReportPacket::Resend>) {
                *out << "resend(";
                for (const auto index : body.indexes) *out << index << " ";
                *out << ")";
            } else if constexpr (std::is_same_v<Body, ReportPacket::Ack>) {
                *out << "ack(" << body.flag << ")";
            } else if constexpr (std::is_same_v<Body, ReportPacket::Request>) {
                *out << "request";
            } else if constexpr (std::is_same_v<Body, ReportPacket::Cancel>) {
                *out << "cancel";
            } else {
                *out << "busy";
            }
        },
        packet.body);
}

inline void PrintTo(const ReportTransfer::Action& action, std::ostream* out) {
    using A = ReportTransfer::Action;
    if (const auto* send = std::get_if<A::Send>(&action.value)) {
        *out << "send(";
        PrintTo(send->packet, out);
        *out << ")";
    } else if (const auto* build = std::get_if<A::BuildSection>(&action.value)) {
        *out << "buildSection(" << build->id << ")";
    } else if (const auto* completed = std::get_if<A::Completed>(&action.value)) {
        *out << "completed(" << completed->delivery.payload.size() << " B, offset "
             << completed->delivery.clockOffset.count() << " ± " << completed->delivery.uncertainty.count() << ")";
    } else if (const auto* failed = std::get_if<A::Failed>(&action.value)) {
        *out << "failed(" << toText(failed->failure) << ")";
    } else {
        *out << "sent";
    }
}

inline void PrintTo(const ReportOutcome& outcome, std::ostream* out) {
    if (outcome.section) PrintTo(*outcome.section, out);
    if (outcome.missing) {
        *out << "missing " << toText(outcome.missing->kind());
        if (const auto failure = outcome.missing->failure()) *out << "(" << toText(*failure) << ")";
    }
    if (outcome.clock)
        *out << " clock " << outcome.clock->otherAhead.count() << " ± " << outcome.clock->uncertainty.count();
}

inline void PrintTo(const ReportEffect& effect, std::ostream* out) {
    using E = ReportEffect;
    if (const auto* send = std::get_if<E::Send>(&effect.value)) {
        *out << "send(";
        PrintTo(send->packet, out);
        *out << ")";
    } else if (const auto* build = std::get_if<E::BuildSection>(&effect.value)) {
        *out << "buildSection(" << build->id << ")";
    } else if (const auto* finished = std::get_if<E::Finished>(&effect.value)) {
        *out << "finished(";
        PrintTo(finished->outcome, out);
        *out << ")";
    } else {
        *out << "dropQueuedChunks";
    }
}

}  // namespace VelmorandCore
