#pragma once

#include <QWidget>
#include <functional>

namespace Velmorand {

// The one window class of the app (settings, setup, crash prompt, update notice): a normal
// top-level window with a taskbar entry. Stays-on-top is foreign to GNOME and KDE settings
// windows and Wayland ignores it, so there is none. Closing hides it; the owner keeps it.
class SettingsPanel final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> quit;          // Ctrl+Q
        std::function<void()> becameActive;  // the window became the active one
    };

    SettingsPanel(QWidget* content, Actions actions);

    // From now on the window takes its content's preferred size, within the screen's available
    // area, now and whenever the content asks for another; a size the user gives it stands
    // until then. Without this the window is sized once, by Qt, when first shown.
    void followContentSize();

    // Exactly Ctrl+Q: any other modifier with it is some other shortcut.
    static bool isQuitKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitContent();

    QWidget* content_;
    Actions actions_;
    bool followsContent_ = false;
    QSize fitted_;  // the content's size hint the window last took
};

}  // namespace Velmorand
