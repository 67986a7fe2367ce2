#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Reads a fuzz input as a stream of choices; past the end every read gives zeros.
class FuzzInput {
public:
    explicit FuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool done() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return done() ? 0 : bytes_[at_++]; }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }
    std::uint64_t u64() { return std::uint64_t(u32()) << 32 | u32(); }
    std::span<const std::uint8_t> take(std::size_t count) {
        const auto piece = bytes_.subspan(at_, std::min(count, bytes_.size() - std::min(at_, bytes_.size())));
        at_ += piece.size();
        return piece;
    }
    // Up to `most` bytes, UTF-8 or not.
    std::string text(std::size_t most) {
        const auto piece = take(byte() % (most + 1));
        return {piece.begin(), piece.end()};
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};
