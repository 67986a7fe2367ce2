/*
 * Builds the Qt tray icon, its context menu and its click handling, and keeps it in step with
 * three observable sources. The current values are applied at once, and the subscriptions then
 * apply each change. The subscription handles are stored as members, so they last as long as the
 * object.
 */
#include "Velmorand/shell/qt/TrayIcon.hpp"

#include <QAction>
#include <utility>

namespace Velmorand {

TrayIcon::TrayIcon(Sources sources, Actions actions) : actions_(std::move(actions)) {
    const auto* open = menu_.addAction(QStringLiteral("Open Velmorand"));
    const auto* quit = menu_.addAction(QStringLiteral("Quit Velmorand"));
    // These connections use `tray_` as their context object, so Qt drops them when the tray icon
    // is destroyed.
    QObject::connect(open, &QAction::triggered, &tray_, [this] { actions_.showSettingsWindow(); });
    QObject::connect(quit, &QAction::triggered, &tray_, [this] { actions_.quit(); });
    tray_.setContextMenu(&menu_);
    // A click; the menu has its own button.
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click opens the settings window; other activation reasons do nothing here.
        if (reason == QSystemTrayIcon::Trigger) actions_.showSettingsWindow();
    });

    const auto showImage = [this](const MenuBarImage& image) { tray_.setIcon(artwork_.icon(image)); };
    const auto showLabel = [this](const std::string& label) { tray_.setToolTip(QString::fromStdString(label)); };
    // The present values are applied before subscribing, so the tray shows them without waiting
    // for the first change.
    showImage(sources.image.value());
    showLabel(sources.label.value());
    subscriptions_.push_back(sources.image.observe(showImage));
    subscriptions_.push_back(sources.label.observe(showLabel));
    subscriptions_.push_back(sources.shown.observe([this](bool shown) { tray_.setVisible(shown); }));
    tray_.setVisible(sources.shown.value());
}

std::function<void(const std::string&)> TrayIcon::labelTarget() {
    // Unlike the observed label, this callback is guarded by `lifetime_`, so calling it after the
    // tray icon is destroyed does nothing.
    return lifetime_.guard([this](const std::string& label) { tray_.setToolTip(QString::fromStdString(label)); });
}

bool TrayIcon::hasTray() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace Velmorand
