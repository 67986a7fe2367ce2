#include "Velmorand/shell/UrlText.hpp"

#include <algorithm>
#include <cctype>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

bool isSchemeText(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::string_view hostOf(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A port after the last colon, unless that colon is inside an IPv6 literal's brackets.
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        const auto bracket = authority.rfind(']');
        if (bracket == std::string_view::npos || bracket < colon) authority = authority.substr(0, colon);
    }
    return authority;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!VelmorandCore::isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

UrlText splitUrl(std::string_view url) {
    UrlText parts;
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || !isSchemeText(url.substr(0, colon))) return parts;
    parts.scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find('#'));
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        const auto authority = rest.substr(2);
        parts.host = hostOf(authority.substr(0, authority.find('/')));
    }
    return parts;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::vector<QueryItem>> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    if (query.empty()) return items;
    std::size_t start = 0;
    while (true) {
        const auto end = query.find('&', start);
        const auto item = query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const auto equals = item.find('=');
        auto name = percentDecoded(item.substr(0, equals));
        if (!name) return std::nullopt;
        QueryItem decoded{std::move(*name), std::nullopt};
        if (equals != std::string_view::npos) {
            decoded.value = percentDecoded(item.substr(equals + 1));
            if (!decoded.value) return std::nullopt;
        }
        items.push_back(std::move(decoded));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

}  // namespace Velmorand
