#pragma once

#include <QUrl>
#include <optional>

#include "Platform/UrlOpener.hpp"

namespace Velmorand {

// URLs through Qt's desktop services, which hand them to the desktop's handler of their scheme
// (xdg-open, or the portal in a sandbox). Needs the app's QGuiApplication.
class QtUrlOpener final : public UrlOpener {
public:
    bool open(std::string_view url) override;
};

// The URL exactly as built, taken as already encoded: the links the app makes are fully
// percent-encoded, and decoding or encoding them again could add, cut or change a field. None
// when the text is no valid URL.
std::optional<QUrl> encodedUrl(std::string_view url);

}  // namespace Velmorand
