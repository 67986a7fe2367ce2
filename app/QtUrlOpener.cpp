#include "app/QtUrlOpener.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace Velmorand {

void QtUrlOpener::open(std::string_view url) {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace Velmorand
