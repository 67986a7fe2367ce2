#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Raw DEFLATE (RFC 1951: no zlib header, no checksum trailer), the form report sections
// travel in.
namespace VelmorandCore::Deflate {

// The compressed bytes, or nothing when they would be longer than `limit` (compression
// stops as soon as the output outgrows it) or zlib fails.
std::optional<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, std::size_t limit);

// The inflated bytes of one whole stream, inflated in one pass into room for `cap` + 1
// bytes. Nothing for empty input, a damaged or truncated stream, bytes after the stream's
// end, an empty result, or more than `cap` bytes.
std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> stream, std::size_t cap);

}  // namespace VelmorandCore::Deflate
