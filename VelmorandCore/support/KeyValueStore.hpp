#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

// Bytes under a key: the app's user-defaults store.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<std::string> data(std::string_view key) const = 0;
    virtual void setData(std::string_view key, std::string bytes) = 0;
    virtual void remove(std::string_view key) = 0;
};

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
