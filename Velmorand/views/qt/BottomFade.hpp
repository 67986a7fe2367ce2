#pragma once

#include <QWidget>

namespace Velmorand {

// Fades the last rows of a scrolling area into the window, so a row cut at the bottom edge
// reads as "more below" rather than as a clipped control. Clicks go through to the rows.
class BottomFade final : public QWidget {
public:
    static constexpr int height = 28;

    // Lies over the bottom of `area` (a scroll area's viewport) and follows its size.
    explicit BottomFade(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
};

}  // namespace Velmorand
