#pragma once

// Values stored in a key-value store as their JSON form.

#include <optional>
#include <string_view>
#include <utility>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// The stored JSON value under the key, or the fallback when it is missing or unreadable.
template <class T>
T loadJson(const KeyValueStore& store, std::string_view key, T fallback) {
    const auto bytes = store.data(key);
    if (!bytes) return fallback;
    auto decoded = decodeJson<T>(*bytes);
    return decoded ? std::move(*decoded) : std::move(fallback);
}

// Stores the JSON form under the key; a value that cannot be encoded stores nothing.
template <class T>
bool saveJson(KeyValueStore& store, std::string_view key, const T& value) {
    auto bytes = encodeJson(value);
    if (!bytes) return false;
    store.setData(key, std::move(*bytes));
    return true;
}

}  // namespace VelmorandCore
