#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "Velmorand/views/SetupPage.hpp"

class QTimer;

namespace Velmorand {

// The colour of a good or a problem mark; the same on light and dark themes.
QColor setupKindColour(SetupStatusKind kind, const QPalette& palette);

// The app's icon with the page's badge over its lower right corner.
class SetupIconView final : public QWidget {
public:
    static constexpr int iconSize = 84;
    static constexpr int badgeSize = 26;
    static constexpr int badgeOffset = 6;

    explicit SetupIconView(QWidget* parent = nullptr);
    void setBadge(std::optional<SetupStatusKind> badge);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SetupStatusKind> badge_;
};

// The small mark before a status line; while looking its waves light up one after another.
class SetupStatusMark final : public QWidget {
public:
    static constexpr int size = 18;

    explicit SetupStatusMark(QWidget* parent = nullptr);
    void setKind(SetupStatusKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void animate();

    SetupStatusKind kind_ = SetupStatusKind::looking;
    QTimer* timer_;
    int phase_ = 0;
};

}  // namespace Velmorand
