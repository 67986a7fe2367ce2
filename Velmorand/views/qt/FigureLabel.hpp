#pragma once

#include <QLabel>
#include <QString>
#include <functional>
#include <vector>

namespace Velmorand {

// Where the pieces of a one-line text go when every digit takes the width of the widest digit,
// centred in it, and the rest keeps its own: a countdown or a figure keeps its width and its
// place as its digits change.
struct FigureLayout {
    struct Piece {
        QString text;
        qreal x = 0;  // from the text's leading edge
    };
    std::vector<Piece> pieces;
    qreal width = 0;

    // `advance`: how far a run of text moves the pen in the font it is drawn in.
    static FigureLayout of(const QString& text, const std::function<qreal(const QString&)>& advance);
};

// A one-line label with monospaced digits. Qt 6.4 cannot ask a font for its tabular figures, so
// the label places each digit in a cell of the widest digit's width itself. Plain text only.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FigureLayout layout() const;
};

}  // namespace Velmorand
