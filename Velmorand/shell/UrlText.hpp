#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmorand {

// The pieces of a URL's own text, undecoded; each is empty when the URL has none. The host is
// that of an authority ("scheme://host"), without user and port.
struct UrlText {
    std::string_view scheme;
    std::string_view host;
    std::string_view query;  // after "?", up to any "#"
};

UrlText splitUrl(std::string_view url);

// Whether two schemes or hosts are the same: ASCII letters compare without regard to case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // none for an item without "="

    bool operator==(const QueryItem&) const = default;
};

// The items of a query, percent-decoded, with "+" kept as it is; none when an escape is broken
// or a name or value is not UTF-8.
std::optional<std::vector<QueryItem>> queryItems(std::string_view query);

}  // namespace Velmorand
