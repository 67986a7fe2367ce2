#include "VelmorandCore/reports/NetworkIdentity.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace VelmorandCore {
namespace {

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The pieces of a text between separators, empty ones dropped, one at a time.
class Words {
public:
    Words(std::string_view text, std::string_view separators) : rest_(text), separators_(separators) {}

    std::optional<std::string_view> next() {
        const std::size_t start = rest_.find_first_not_of(separators_);
        if (start == std::string_view::npos) return std::nullopt;
        rest_.remove_prefix(start);
        const std::size_t end = std::min(rest_.find_first_of(separators_), rest_.size());
        const std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return word;
    }

private:
    std::string_view rest_;
    std::string_view separators_;
};

}  // namespace

std::optional<std::string> NetworkIdentity::normalizedMAC(std::string_view text) {
    // Lower-casing only ASCII is enough: no other letter lower-cases to a hex digit or ":".
    std::string normal;
    normal.reserve(17);
    std::size_t groups = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        const std::string_view group =
            text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (++groups > 6 || group.empty() || group.size() > 2) return std::nullopt;
        if (!normal.empty()) normal += ':';
        if (group.size() == 1) normal += '0';
        for (const char c : group) {
            const char lower = asciiLower(c);
            if (!isLowerHexDigit(lower)) return std::nullopt;
            normal += lower;
        }
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (groups != 6 || normal == "00:00:00:00:00:00" || normal == "ff:ff:ff:ff:ff:ff") return std::nullopt;
    return normal;
}

std::optional<NetworkIdentity> NetworkIdentity::make(std::string_view routerMAC, std::string routerIP) {
    auto mac = normalizedMAC(routerMAC);
    if (!mac) return std::nullopt;
    return NetworkIdentity(std::move(*mac), std::move(routerIP));
}

std::optional<std::string> NetworkIdentity::parseARP(std::string_view output, std::string_view routerIP) {
    // Appended piece by piece: g++ 12 warns falsely at -O3 about "(" + text + ")".
    std::string named;
    named.reserve(routerIP.size() + 2);
    named.append("(").append(routerIP).append(")");
    std::optional<std::string> found;
    forEachLine(output, [&](std::string_view line) {
        if (line.empty() || line.find(named) == std::string_view::npos) return true;
        const std::size_t at = line.find(" at ");
        if (at == std::string_view::npos) return true;
        if (const auto word = Words(line.substr(at + 4), " ").next()) found = normalizedMAC(*word);
        return !found;
    });
    return found;
}

std::optional<std::string> NetworkIdentity::parseNeighbourTable(std::string_view table, std::string_view routerIP) {
    std::optional<std::string> found;
    bool header = true;
    forEachLine(table, [&](std::string_view line) {
        if (std::exchange(header, false)) return true;
        Words columns(line, " \t");
        std::array<std::string_view, 4> first{};  // IP address, HW type, Flags, HW address
        for (auto& column : first) {
            const auto word = columns.next();
            if (!word) return true;
            column = *word;
        }
        if (first[0] == routerIP) found = normalizedMAC(first[3]);
        return !found;
    });
    return found;
}

Json NetworkIdentity::toJson() const {
    Json object = Json::object();
    object["routerMAC"] = routerMAC_;
    object["routerIP"] = routerIP_;
    return object;
}

NetworkIdentity NetworkIdentity::fromJson(const Json& value) {
    return NetworkIdentity(json::readString(value, "routerMAC"), json::readString(value, "routerIP"));
}

}  // namespace VelmorandCore
