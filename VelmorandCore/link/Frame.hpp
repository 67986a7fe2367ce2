#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace VelmorandCore {

// A frame type of the link: a value that travels as one whole characteristic value. Byte 0
// is its tag, `messageType`. `encode` gives the whole value; the static `decode` takes a
// whole value and gives nothing for any wrong length, tag, version or field.
template <class F>
concept Frame = std::equality_comparable<F> && std::same_as<decltype(F::messageType), const std::uint8_t> &&
    requires(const F& frame, std::span<const std::uint8_t> value) {
    { frame.encode() } -> std::same_as<std::vector<std::uint8_t>>;
    { F::decode(value) } -> std::same_as<std::optional<F>>;
};

// Most frames carry the layout version of their type, `messageVersion`, at byte 1. The
// feedback acknowledgement, the hellos and the report packets have none.
template <class F>
concept VersionedFrame = Frame<F> && std::same_as<decltype(F::messageVersion), const std::uint8_t>;

}  // namespace VelmorandCore
