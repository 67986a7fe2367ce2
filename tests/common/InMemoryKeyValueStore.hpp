#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// The user-defaults store of a test: a map that starts empty.
class InMemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<std::string> data(std::string_view key) const override {
        const auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    void setData(std::string_view key, std::string bytes) override {
        values_.insert_or_assign(std::string(key), std::move(bytes));
    }

    void remove(std::string_view key) override {
        const auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
    }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace VelmorandCore
