#pragma once

// The JSON codec layer. Every stored or journaled value goes through here, so that the
// rules hold everywhere: absent optionals left out, whole numbers without ".0", a
// non-finite number fails the whole encoding, and decoding is strict.
//
// A type T takes part by providing
//     Json toJson() const;                  // throws EncodeError
//     static T fromJson(const Json&);       // throws DecodeError
// (types with dates take a DateForm as well), and callers use encodeJson / decodeJson,
// which turn every failure into an empty result. The type's header needs only JsonFwd.hpp.

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

namespace json {

// ---- writing (throw EncodeError) ----

// A finite number; whole values within 2^53 become integers so they print without ".0".
Json number(double value);
Json date(Date value, DateForm form);

template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = number(static_cast<double>(*value));
}
void putOptionalDate(Json& object, const char* key, const std::optional<Date>& value, DateForm form);
// A span is stored as its number of seconds.
void putOptionalSeconds(Json& object, const char* key, const std::optional<Seconds>& value);

// ---- reading (throw DecodeError) ----

const Json& member(const Json& object, std::string_view key);          // required
const Json* optionalMember(const Json& object, std::string_view key);  // missing or null: nullptr
void requireObject(const Json& value);

double toDouble(const Json& value);  // any finite JSON number
bool toBool(const Json& value);      // true or false only
std::string toString(const Json& value);
Date toDate(const Json& value, DateForm form);

template <class Int>
Int toInteger(const Json& value) {
    static_assert(std::is_integral_v<Int>);
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) throw DecodeError("integer out of range");
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())))
            throw DecodeError("integer out of range");
        return static_cast<Int>(v);
    }
    if (value.is_number_float()) {
        // 5.0 is a whole number; 5.5 is not an integer.
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::trunc(v) != v) throw DecodeError("not an integer");
        if (v < static_cast<double>(std::numeric_limits<Int>::min()) ||
            v > static_cast<double>(std::numeric_limits<Int>::max()))
            throw DecodeError("integer out of range");
        return static_cast<Int>(v);
    }
    throw DecodeError("not a number");
}

inline double readDouble(const Json& object, std::string_view key) { return toDouble(member(object, key)); }
inline bool readBool(const Json& object, std::string_view key) { return toBool(member(object, key)); }
inline std::string readString(const Json& object, std::string_view key) { return toString(member(object, key)); }
template <class Int>
Int readInteger(const Json& object, std::string_view key) {
    return toInteger<Int>(member(object, key));
}
std::optional<double> readOptionalDouble(const Json& object, std::string_view key);
std::optional<Date> readOptionalDate(const Json& object, std::string_view key, DateForm form);
std::optional<Seconds> readOptionalSeconds(const Json& object, std::string_view key);

// ---- lists ----

// A JSON array of the encoded elements.
template <class T, class Encode>
Json arrayOf(const std::vector<T>& items, Encode encode) {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(encode(item));
    return list;
}

// No limit on the elements a list keeps.
inline constexpr std::size_t allElements = std::numeric_limits<std::size_t>::max();

// The decoded elements of a JSON array, only its last (newest) `keep` of them kept. Every
// element is still decoded, so one bad element makes the list unreadable whatever its place.
template <class T, class Decode>
std::vector<T> elementsOf(const Json& list, Decode decode, std::size_t keep = allElements) {
    if (!list.is_array()) throw DecodeError("not an array");
    const std::size_t skipped = list.size() > keep ? list.size() - keep : 0;
    std::vector<T> items;
    items.reserve(list.size() - skipped);
    std::size_t index = 0;
    for (const auto& element : list) {
        T item = decode(element);
        if (index++ >= skipped) items.push_back(std::move(item));
    }
    return items;
}

// The array under the key, which must be there.
template <class T, class Decode>
std::vector<T> readArray(const Json& object, std::string_view key, Decode decode, std::size_t keep = allElements) {
    return elementsOf<T>(member(object, key), decode, keep);
}

// The array under the key; a missing key (or null) is the empty list.
template <class T, class Decode>
std::vector<T> readOptionalArray(const Json& object, std::string_view key, Decode decode,
                                 std::size_t keep = allElements) {
    const Json* list = optionalMember(object, key);
    return list ? elementsOf<T>(*list, decode, keep) : std::vector<T>{};
}

// ---- enumerations: stored as their text, or as their raw value when they have no text ----

template <class E>
requires(HasText<E> != HasRawValue<E>) Json enumeration(E value) {
    if constexpr (HasText<E>) {
        return Json(std::string(toText(value)));
    } else {
        return Json(rawValue(value));
    }
}

template <class E>
requires(HasText<E> != HasRawValue<E>) E toEnumeration(const Json& value) {
    std::optional<E> found;
    if constexpr (HasText<E>) {
        found = fromText<E>(toString(value));
    } else {
        found = fromRaw<E>(toInteger<std::int64_t>(value));
    }
    if (!found) throw DecodeError("unknown case");
    return *found;
}

// ---- whole texts ----

// Compact text; nothing when the value holds invalid UTF-8.
std::optional<std::string> dump(const Json& value);
// Strict parse of a whole text; nothing on any syntax or UTF-8 error.
std::optional<Json> parse(std::string_view text);

}  // namespace json

template <class T, class... Args>
std::optional<std::string> encodeJson(const T& value, Args&&... args) {
    try {
        return json::dump(value.toJson(std::forward<Args>(args)...));
    } catch (const EncodeError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

template <class T, class... Args>
std::optional<T> decodeJsonValue(const Json& value, Args&&... args) {
    try {
        return T::fromJson(value, std::forward<Args>(args)...);
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

template <class T, class... Args>
std::optional<T> decodeJson(std::string_view bytes, Args&&... args) {
    const auto parsed = json::parse(bytes);
    if (!parsed) return std::nullopt;
    return decodeJsonValue<T>(*parsed, std::forward<Args>(args)...);
}

}  // namespace VelmorandCore
