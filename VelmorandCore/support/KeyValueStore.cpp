#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

std::optional<std::string> InMemoryKeyValueStore::data(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemoryKeyValueStore::setData(std::string_view key, std::string bytes) {
    values_.insert_or_assign(std::string(key), std::move(bytes));
}

void InMemoryKeyValueStore::remove(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

}  // namespace VelmorandCore
