#include "VelmorandCore/support/Json.hpp"

#include <cmath>

namespace VelmorandCore::json {

Json number(double value) {
    if (!std::isfinite(value)) throw EncodeError("non-finite number");
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    if (std::trunc(value) == value && std::fabs(value) <= exactLimit) {
        return Json(static_cast<std::int64_t>(value));
    }
    return Json(value);
}

Json date(Date value, DateForm form) {
    if (form == DateForm::secondsSince2001) return number(value.secondsSince2001);
    auto text = iso8601Text(value);
    if (!text) throw EncodeError("date out of range");
    return Json(*text);
}

void putOptionalDate(Json& object, const char* key, const std::optional<Date>& value, DateForm form) {
    if (value) object[key] = date(*value, form);
}

void putOptionalSeconds(Json& object, const char* key, const std::optional<Seconds>& value) {
    if (value) object[key] = number(value->count());
}

void requireObject(const Json& value) {
    if (!value.is_object()) throw DecodeError("not an object");
}

const Json& member(const Json& object, std::string_view key) {
    const Json* found = optionalMember(object, key);
    if (!found) throw DecodeError("missing key");
    return *found;
}

const Json* optionalMember(const Json& object, std::string_view key) {
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

double toDouble(const Json& value) {
    if (!value.is_number()) throw DecodeError("not a number");
    const double v = value.get<double>();
    if (!std::isfinite(v)) throw DecodeError("number out of range");
    return v;
}

bool toBool(const Json& value) {
    if (!value.is_boolean()) throw DecodeError("not a Boolean");
    return value.get<bool>();
}

std::string toString(const Json& value) {
    if (!value.is_string()) throw DecodeError("not a string");
    return value.get<std::string>();
}

Date toDate(const Json& value, DateForm form) {
    if (form == DateForm::secondsSince2001) return Date{toDouble(value)};
    const auto parsed = parseIso8601(toString(value));
    if (!parsed) throw DecodeError("not an ISO-8601 date");
    return *parsed;
}

std::optional<double> readOptionalDouble(const Json& object, std::string_view key) {
    const Json* found = optionalMember(object, key);
    if (!found) return std::nullopt;
    return toDouble(*found);
}

std::optional<Date> readOptionalDate(const Json& object, std::string_view key, DateForm form) {
    const Json* found = optionalMember(object, key);
    if (!found) return std::nullopt;
    return toDate(*found, form);
}

std::optional<Seconds> readOptionalSeconds(const Json& object, std::string_view key) {
    const auto seconds = readOptionalDouble(object, key);
    if (!seconds) return std::nullopt;
    return Seconds(*seconds);
}

std::optional<std::string> dump(const Json& value) {
    try {
        return value.dump();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> parse(std::string_view text) {
    // The non-throwing parse: a damaged journal is bad line after bad line, and a throw for
    // each would cost far more than the parse.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace VelmorandCore::json
