#include "VelmorandCore/reports/CrashReports.hpp"

#include <algorithm>
#include <cstdint>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore::CrashReports {
namespace {

constexpr std::size_t shownFrames = 10;
const std::vector<Json> noObjects;

const Json* find(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textAt(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A whole number, as the report's reader takes one: 3 or 3.0, never 3.5 or true.
std::optional<std::int64_t> integerAt(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    try {
        return json::toInteger<std::int64_t>(*value);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// The list under the key when every element is an object; otherwise the empty list.
const std::vector<Json>& objectsAt(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value || !value->is_array()) return noObjects;
    const auto& list = value->get_ref<const Json::array_t&>();
    return std::ranges::all_of(list, [](const Json& e) { return e.is_object(); }) ? list : noObjects;
}

std::optional<std::string> terminationReason(const Json& body) {
    const Json* termination = find(body, "termination");
    if (!termination || !termination->is_object()) return std::nullopt;
    if (const Json* details = find(*termination, "details");
        details && details->is_array() && !details->empty() &&
        std::ranges::all_of(*details, [](const Json& e) { return e.is_string(); })) {
        return details->front().get<std::string>();
    }
    return textAt(*termination, "summary");
}

}  // namespace

std::string Summary::text() const {
    std::string out = "Velmorand " + appVersion + " (" + build + ") on " + osVersion + "\nCrash: " + exception;
    if (reason) out += "\nReason: " + *reason;
    out += "\nWhere:";
    for (const auto& frame : topFrames) out += "\n  " + frame;
    return out;
}

bool isOwnReport(std::string_view fileName) { return fileName.starts_with("Velmorand") && fileName.ends_with(".ips"); }

std::optional<ReportFile> newestReport(std::span<const ReportFile> listing, Date seenUntil, Date now) {
    const ReportFile* newest = nullptr;
    for (const auto& file : listing) {
        const bool candidate = isOwnReport(file.name) && file.modified > seenUntil && now - file.modified <= maxAge;
        if (candidate && (!newest || file.modified > newest->modified)) newest = &file;
    }
    return newest ? std::optional(*newest) : std::nullopt;
}

std::optional<Json> jsonObject(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

std::string frameText(const Json& frame, std::span<const std::string> imageNames) {
    const auto index = integerAt(frame, "imageIndex");
    const bool known = index && *index >= 0 && static_cast<std::uint64_t>(*index) < imageNames.size();
    return (known ? imageNames[static_cast<std::size_t>(*index)] : "?") + ": " + textAt(frame, "symbol").value_or("?");
}

std::optional<Summary> summary(std::string_view text, std::string_view bundleID) {
    const std::size_t start = text.find_first_not_of('\n');
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t cut = text.find('\n', start);
    if (cut == std::string_view::npos || cut + 1 == text.size()) return std::nullopt;
    const auto header = jsonObject(text.substr(start, cut - start));
    if (!header || textAt(*header, "bundleID") != bundleID) return std::nullopt;
    const auto body = jsonObject(text.substr(cut + 1));
    if (!body) return std::nullopt;

    Summary s;
    const Json* exception = find(*body, "exception");
    if (exception) s.exception = textAt(*exception, "type").value_or("unknown");
    s.reason = terminationReason(*body);

    std::vector<std::string> imageNames;
    for (const auto& image : objectsAt(*body, "images")) imageNames.push_back(textAt(image, "name").value_or("?"));

    const auto& threads = objectsAt(*body, "threads");
    const std::int64_t faulting = integerAt(*body, "faultingThread").value_or(0);
    if (faulting >= 0 && static_cast<std::uint64_t>(faulting) < threads.size()) {
        const auto& frames = objectsAt(threads[static_cast<std::size_t>(faulting)], "frames");
        const std::size_t count = std::min(frames.size(), shownFrames);
        for (std::size_t i = 0; i < count; ++i) s.topFrames.push_back(frameText(frames[i], imageNames));
    }

    s.appVersion = textAt(*header, "app_version").value_or("?");
    s.build = textAt(*header, "build_version").value_or("?");
    s.osVersion = textAt(*header, "os_version").value_or("?");
    if (exception) {
        if (const auto signal = textAt(*exception, "signal")) s.exception += " (" + *signal + ")";
    }
    return s;
}

}  // namespace VelmorandCore::CrashReports
