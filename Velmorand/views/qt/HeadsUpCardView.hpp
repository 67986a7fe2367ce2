#pragma once

#include <QWidget>

#include "Velmorand/views/HeadsUpCardPresenter.hpp"

class QLabel;
class QPushButton;

namespace Velmorand {

// The heads-up card: the app's icon, a headline that counts down, a hint and an "I’m here"
// button on a rounded surface, with a transparent margin around it for its shadow. 376 px wide
// and as tall as its texts need. Assistive technology sees it as an alert named by its words.
class HeadsUpCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 376;

    explicit HeadsUpCardView(QWidget* parent = nullptr);

    // Changes the words and the surface in place.
    void setLook(const HeadsUpCardLook& look);

Q_SIGNALS:
    void imHere();

private:
    class Surface;

    Surface* surface_;
    QLabel* headline_;
    QLabel* hint_;
    QPushButton* button_;
};

}  // namespace Velmorand
