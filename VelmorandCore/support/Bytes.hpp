#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace VelmorandCore {

// Builds one frame: big-endian integers and raw tails.
class ByteWriter {
public:
    // Frames are small; room up front also spares g++ 12 a false out-of-bounds warning
    // about a vector growing from nothing.
    explicit ByteWriter(std::size_t capacity = 64) { bytes_.reserve(capacity); }

    ByteWriter& u8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    ByteWriter& u16(std::uint16_t value) { return bigEndian(value, 2); }
    ByteWriter& u32(std::uint32_t value) { return bigEndian(value, 4); }
    ByteWriter& u64(std::uint64_t value) { return bigEndian(value, 8); }
    // Two's complement, as the wire carries signed fields.
    ByteWriter& i64(std::int64_t value) { return u64(static_cast<std::uint64_t>(value)); }
    ByteWriter& bytes(std::span<const std::uint8_t> tail) {
        bytes_.insert(bytes_.end(), tail.begin(), tail.end());
        return *this;
    }
    ByteWriter& text(std::string_view utf8) {
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
        return *this;
    }

    // Hands the bytes over; the writer is empty afterwards.
    std::vector<std::uint8_t> frame() { return std::move(bytes_); }

private:
    ByteWriter& bigEndian(std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
};

// Reads one frame front to back. A read past the end gives 0 and marks the reader
// failed for good, so a decoder reads its fields and checks ok() once.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> value) : value_(value) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(bigEndian(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(bigEndian(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(bigEndian(4)); }
    std::uint64_t u64() { return bigEndian(8); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }

    // Everything not read yet.
    std::span<const std::uint8_t> rest() {
        const auto tail = value_.subspan(position_);
        position_ = value_.size();
        return tail;
    }

    std::size_t remaining() const { return value_.size() - position_; }
    bool ok() const { return ok_; }

private:
    std::uint64_t bigEndian(std::size_t width) {
        if (!ok_ || remaining() < width) {
            ok_ = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | value_[position_ + i];
        position_ += width;
        return value;
    }

    std::span<const std::uint8_t> value_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace VelmorandCore
