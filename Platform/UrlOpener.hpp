#pragma once

#include <string_view>

namespace Velmorand {

// Hands a URL to the desktop, which opens it in whatever handles its scheme.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(std::string_view url) = 0;
};

}  // namespace Velmorand
