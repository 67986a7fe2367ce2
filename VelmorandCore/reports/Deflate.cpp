#include "VelmorandCore/reports/Deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace VelmorandCore::Deflate {
namespace {

constexpr int rawWindowBits = -15;  // negative: no zlib header or trailer
constexpr std::size_t largestCall = std::numeric_limits<uInt>::max();

}  // namespace

std::optional<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, std::size_t limit) {
    if (bytes.size() > largestCall) return std::nullopt;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // One byte past the limit tells a stream that just fits from one that does not.
    const std::size_t room = std::min<std::size_t>({limit, deflateBound(&stream, bytes.size()), largestCall - 1}) + 1;
    std::vector<std::uint8_t> out(room);
    stream.next_in = const_cast<Bytef*>(bytes.data());  // zlib's interface is not const-correct
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(room);
    const int status = ::deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END || written > limit) return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> input, std::size_t cap) {
    if (input.empty() || input.size() > largestCall || cap >= largestCall) return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, rawWindowBits) != Z_OK) return std::nullopt;
    const std::size_t room = cap + 1;
    // Not zero-filled: inflate writes every byte that is kept.
    const auto area = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = area.get();
    stream.avail_out = static_cast<uInt>(room);
    const int status = ::inflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    // Z_BUF_ERROR with the area full means the stream goes on past the cap.
    if (status != Z_STREAM_END || trailing || written == 0 || written > cap) return std::nullopt;
    return std::vector<std::uint8_t>(area.get(), area.get() + written);
}

}  // namespace VelmorandCore::Deflate
