#include "Platform/linux/DBusFileRevealer.hpp"

#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <string>
#include <utility>

#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

namespace {

// Percent-encoded, so a blank or "#" in a folder name cannot change what the URL points at.
std::string fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

DBusFileRevealer::DBusFileRevealer(QDBusConnection session, UrlOpener& opener, SystemLog& log)
    : session_(std::move(session)), opener_(opener), log_(log) {}

void DBusFileRevealer::reveal(std::string_view path) {
    const QString file = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    auto call = QDBusMessage::createMethodCall(fileManager::service, fileManager::path, fileManager::service,
                                               QStringLiteral("ShowItems"));
    // No startup id: the file manager comes forward as the desktop allows.
    call << QStringList{QString::fromStdString(fileUrl(file))} << QString();
    callAsync(session_, context_, call, [this, file](const QDBusMessage& reply) {
        if (!isError(reply)) return;
        log_.info(logSubsystem, "files",
                  "The file manager did not show the file, so its folder opens instead: " + errorText(reply));
        if (!opener_.open(fileUrl(QFileInfo(file).absolutePath())))
            log_.info(logSubsystem, "files", "Nothing on this desktop opened the folder either.");
    });
}

}  // namespace Velmorand
