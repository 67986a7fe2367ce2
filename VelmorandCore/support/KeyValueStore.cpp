#include "VelmorandCore/support/KeyValueStore.hpp"

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

namespace {

std::optional<Json> storedJson(const KeyValueStore& store, std::string_view key) {
    const auto bytes = store.data(key);
    if (!bytes) return std::nullopt;
    return json::parse(*bytes);
}

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool textMeansTrue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

std::optional<bool> storedBool(const KeyValueStore& store, std::string_view key) {
    const auto value = storedJson(store, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

bool coercedBool(const KeyValueStore& store, std::string_view key) {
    const auto value = storedJson(store, key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return textMeansTrue(value->get_ref<const std::string&>());
    return false;
}

std::optional<std::string> storedText(const KeyValueStore& store, std::string_view key) {
    const auto value = storedJson(store, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

void setBool(KeyValueStore& store, std::string_view key, bool value) { store.setData(key, value ? "true" : "false"); }

void setText(KeyValueStore& store, std::string_view key, std::string_view value) {
    store.setData(key, Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace VelmorandCore
