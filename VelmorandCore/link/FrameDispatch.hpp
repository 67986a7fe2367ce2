#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"

namespace VelmorandCore::FrameDispatch {

// What a dispatch case carries for a decoded frame: the frame itself, except that a hello
// carries its `ProtocolHello` and a report frame its packet.
template <class T>
const T& payloadOf(const T& decoded) {
    return decoded;
}
template <std::uint8_t tag>
ProtocolHello payloadOf(const HelloFrame<tag>& frame) {
    return frame.hello;
}
template <ReportPacket::Direction direction>
const ReportPacket& payloadOf(const ReportFrame<direction>& frame) {
    return frame.packet;
}

// Tries each decoder in the order given; the first that accepts the value decides.
template <class Result, class... Decoders>
std::optional<Result> firstDecoded(std::span<const std::uint8_t> value) {
    std::optional<Result> result;
    const auto attempt = [&]<class Decoder>() {
        if (const auto decoded = Decoder::decode(value)) result = Result{payloadOf(*decoded)};
        return result.has_value();
    };
    (void)(attempt.template operator()<Decoders>() || ...);
    return result;
}

}  // namespace VelmorandCore::FrameDispatch
