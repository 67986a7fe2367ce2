#pragma once

#include <string_view>

#include "Platform/UrlOpener.hpp"

namespace Velmorand {

// The desktop's handler for the URL's scheme (xdg-open, or the portal in a sandbox).
class QtUrlOpener final : public UrlOpener {
public:
    void open(std::string_view url) override;
};

}  // namespace Velmorand
