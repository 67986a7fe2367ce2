/*
 * A top-level window holding one content widget; closing it hides it rather than deleting it. It
 * can track the content's size hint: followContentSize turns tracking on and fits at once, and
 * each later layout request refits. Ctrl+Q and window activation are handed to the owner's
 * callbacks.
 */
#include "Velmorand/views/qt/SettingsPanel.hpp"

#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace Velmorand {

SettingsPanel::SettingsPanel(QWidget* content, Actions actions)
    : QWidget(nullptr, Qt::Window), content_(content), actions_(std::move(actions)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void SettingsPanel::followContentSize() {
    followsContent_ = true;
    fitContent();
}

void SettingsPanel::fitContent() {
    const QSize wanted = content_->sizeHint();
    // Skipping an unchanged hint keeps a size the user dragged to until the content asks for a new
    // one. An invalid hint is ignored.
    if (!wanted.isValid() || wanted == fitted_) return;
    fitted_ = wanted;
    const QScreen* shownOn = screen();
    // A hint taller or wider than the screen's available area is cut to that area, so the window
    // never opens past the screen's edge.
    resize(shownOn ? wanted.boundedTo(shownOn->availableGeometry().size()) : wanted);
}

bool SettingsPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The content's layout changed; its preferred size may have with it.
    if (event->type() == QEvent::LayoutRequest && followsContent_) fitContent();
    return handled;
}

bool SettingsPanel::isQuitKey(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag says only where the key sits, so it does not count as a modifier.
    return key == Qt::Key_Q && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

void SettingsPanel::keyPressEvent(QKeyEvent* event) {
    if (isQuitKey(event->key(), event->modifiers())) {
        event->accept();
        if (actions_.quit) actions_.quit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && actions_.becameActive) actions_.becameActive();
}

}  // namespace Velmorand
