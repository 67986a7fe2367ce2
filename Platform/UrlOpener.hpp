#pragma once

#include <string_view>

namespace Velmorand {

// Hands a URL to the desktop, which opens it in whatever handles its scheme.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the desktop took the URL: false when it is no URL or nothing could start to open
    // it. What the opening app then does is not known.
    virtual bool open(std::string_view url) = 0;
};

}  // namespace Velmorand
