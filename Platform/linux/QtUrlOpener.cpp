#include "Platform/linux/QtUrlOpener.hpp"

#include <QByteArray>
#include <QDesktopServices>

namespace Velmorand {

std::optional<QUrl> encodedUrl(std::string_view url) {
    // Strict: a tolerant parse would quietly mend a stray "%" or blank into something the app
    // never built.
    QUrl parsed = QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return std::nullopt;
    return parsed;
}

bool QtUrlOpener::open(std::string_view url) {
    const auto parsed = encodedUrl(url);
    return parsed && QDesktopServices::openUrl(*parsed);
}

}  // namespace Velmorand
