#pragma once

#include <QEasingCurve>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <functional>
#include <string_view>

namespace Velmorand {

// The curve the settings open and close on: a spring with a response of 0.2 s and a damping
// fraction of 0.85, over the time it takes to settle (it overshoots by about half a percent).
namespace Spring {
inline constexpr int milliseconds = 300;
QEasingCurve curve();
}  // namespace Spring

// A header that opens and closes the content under it: its title, a flexible space and a
// chevron that points right while closed and down while open. The chevron turns and the
// content unfolds on the spring, or at once while the desktop asks for reduced motion. The
// whole row takes clicks; it starts closed, with the content hidden.
class DisclosureRow : public QPushButton {
    Q_OBJECT
public:
    DisclosureRow(std::string_view title, QWidget* content, std::function<bool()> reduceMotion,
                  QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    QLabel* title() const { return title_; }
    // The chevron is turning or the content unfolding.
    bool isMoving() const { return motion_.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    void openChanged(bool open);

private:
    class Chevron;

    void setOpen(bool open);
    // 0 closed, 1 open; between the two while moving.
    void unfold(double unfolded);
    void settle();

    QWidget* content_;
    std::function<bool()> reduceMotion_;
    QLabel* title_;
    Chevron* chevron_;
    QVariantAnimation motion_;
    bool open_ = false;
    int contentHeight_ = 0;  // the content's full height, taken as it starts to move
};

}  // namespace Velmorand
