#include "Platform/linux/QtClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace Velmorand {

void QtClipboard::setText(std::string_view text) {
    // The primary selection is left alone: that is what the user last selected, not ours.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                          QClipboard::Clipboard);
}

}  // namespace Velmorand
