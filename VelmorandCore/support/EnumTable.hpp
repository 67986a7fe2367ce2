#pragma once

// One constexpr table per enumeration holds what stands for each case outside the program:
// its text (stored and logged), its raw code (on the wire and in JSON), or both. It is
// specialised beside the enumeration and lists every case once:
//
//     template <>
//     struct EnumTable<Phase> {
//         static constexpr TextCase<Phase> cases[] = {{Phase::disarmed, "disarmed"}, ...};
//     };
//
// and the generic functions below read it both ways, exact matches only.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace VelmorandCore {

template <class E>
struct EnumTable;

template <class E>
struct TextCase {
    E value;
    std::string_view text;
};

template <class E>
struct RawCase {
    E value;
    std::uint8_t raw;
};

template <class E>
struct TextRawCase {
    E value;
    std::string_view text;
    std::uint8_t raw;
};

template <class E>
concept HasText = requires {
    { EnumTable<E>::cases[0].text } -> std::convertible_to<std::string_view>;
};

template <class E>
concept HasRawValue = requires {
    { EnumTable<E>::cases[0].raw } -> std::convertible_to<std::uint8_t>;
};

namespace detail {

// No case, text or code twice: every lookup has at most one answer.
template <class E>
consteval bool isOneToOne() {
    const auto& cases = EnumTable<E>::cases;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (std::size_t j = i + 1; j < std::size(cases); ++j) {
            if (cases[i].value == cases[j].value) return false;
            if constexpr (HasText<E>) {
                if (cases[i].text == cases[j].text) return false;
            }
            if constexpr (HasRawValue<E>) {
                if (cases[i].raw == cases[j].raw) return false;
            }
        }
    }
    return true;
}

// The entry that matches, if any. (An index rather than a pointer: with the undefined-behaviour
// sanitizer g++ 12 cannot compare a pointer into the table with null at compile time.)
template <class E, class Matches>
constexpr std::optional<std::size_t> indexWhere(Matches matches) {
    static_assert(isOneToOne<E>(), "an enumeration table lists each case, text and code once");
    for (std::size_t i = 0; i < std::size(EnumTable<E>::cases); ++i) {
        if (matches(EnumTable<E>::cases[i])) return i;
    }
    return std::nullopt;
}

}  // namespace detail

// A value outside the table (a cast from a wrong number) has the empty text and code 0.
template <HasText E>
constexpr std::string_view toText(E value) {
    const auto i = detail::indexWhere<E>([&](const auto& entry) { return entry.value == value; });
    return i ? EnumTable<E>::cases[*i].text : std::string_view();
}

template <HasText E>
constexpr std::optional<E> fromText(std::string_view text) {
    const auto i = detail::indexWhere<E>([&](const auto& entry) { return entry.text == text; });
    return i ? std::optional(EnumTable<E>::cases[*i].value) : std::nullopt;
}

template <HasRawValue E>
constexpr std::uint8_t rawValue(E value) {
    const auto i = detail::indexWhere<E>([&](const auto& entry) { return entry.value == value; });
    return i ? EnumTable<E>::cases[*i].raw : 0;
}

// Any integer type: a stored 257 is no code, not code 1.
template <HasRawValue E>
constexpr std::optional<E> fromRaw(std::integral auto raw) {
    const auto i = detail::indexWhere<E>([&](const auto& entry) { return std::cmp_equal(entry.raw, raw); });
    return i ? std::optional(EnumTable<E>::cases[*i].value) : std::nullopt;
}

}  // namespace VelmorandCore
