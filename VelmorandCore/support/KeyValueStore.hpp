#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VelmorandCore {

// Bytes under a key: the app's user-defaults store. Each value is one JSON text, but the store
// keeps whatever bytes it is given, so a value another version wrote comes back unchanged.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<std::string> data(std::string_view key) const = 0;
    virtual void setData(std::string_view key, std::string bytes) = 0;
    virtual void remove(std::string_view key) = 0;
};

// The stored Boolean: exactly JSON true or false; anything else is none.
std::optional<bool> storedBool(const KeyValueStore& store, std::string_view key);

// A stored value read the lenient way of the original platform's user defaults: a Boolean; a
// number other than 0; a text whose first character after blanks, one sign and zeros is Y, y,
// T, t or 1 to 9. Anything else, and a missing key, is false.
bool coercedBool(const KeyValueStore& store, std::string_view key);

// The stored JSON text value; anything else is none.
std::optional<std::string> storedText(const KeyValueStore& store, std::string_view key);

void setBool(KeyValueStore& store, std::string_view key, bool value);
// Stored as a JSON text; bytes that are not UTF-8 become U+FFFD.
void setText(KeyValueStore& store, std::string_view key, std::string_view value);

}  // namespace VelmorandCore
