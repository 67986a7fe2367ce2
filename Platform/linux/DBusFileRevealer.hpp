#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "Platform/FileRevealer.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/UrlOpener.hpp"

namespace Velmorand {

// The file managers' shared interface (Nautilus, Dolphin, Nemo, Thunar…); its interface is
// named as the service.
namespace fileManager {
inline const QString service = QStringLiteral("org.freedesktop.FileManager1");
inline const QString path = QStringLiteral("/org/freedesktop/FileManager1");
}  // namespace fileManager

// Asks the session's file manager to show the file selected (ShowItems). Where none answers,
// or it refuses, the file's folder opens through the URL opener, so the user still finds it.
class DBusFileRevealer final : public FileRevealer {
public:
    DBusFileRevealer(QDBusConnection session, UrlOpener& opener, SystemLog& log);

    void reveal(std::string_view path) override;

private:
    QDBusConnection session_;
    UrlOpener& opener_;
    SystemLog& log_;
    QObject context_;  // calls under way; their replies are dropped with it
};

}  // namespace Velmorand
