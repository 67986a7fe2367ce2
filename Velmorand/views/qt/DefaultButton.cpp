/*
 * Makes a push button answer Return and Enter outside a QDialog by filtering key presses that
 * reach its view.
 */
#include "Velmorand/views/qt/DefaultButton.hpp"

#include <QKeyEvent>

namespace Velmorand {

namespace {

// Sees the keys that the focused widget left unused on their way up to the view.
class ReturnKeyFilter final : public QObject {
public:
    ReturnKeyFilter(QPushButton& button, QObject* parent) : QObject(parent), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events other than key presses go to the base filter unchanged.
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so keypad Enter counts as unmodified.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            // The key is consumed even when the button is disabled or hidden, so the view never
            // receives it.
            if (button_.isEnabled() && !button_.isHidden()) button_.click();
            return true;
        }
        return false;
    }

private:
    QPushButton& button_;
};

}  // namespace

void makeDefaultButton(QWidget& view, QPushButton& button) {
    button.setDefault(true);
    // The filter is parented to the button, so it is deleted with the button.
    view.installEventFilter(new ReturnKeyFilter(button, &button));
}

}  // namespace Velmorand
