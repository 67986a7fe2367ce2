#include "Velmorand/views/qt/AgentInstructions.hpp"

#include <QFontDatabase>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

constexpr QChar wordJoiner(0x2060);

// The block as shown: a word joiner between any two characters of a word, so that lines break
// at spaces and never inside a command or its URL (only a word longer than a line is cut).
QString joinedWords(const QString& text) {
    QString shown;
    shown.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && !text[i - 1].isSpace() && !text[i].isSpace() && !text[i].isLowSurrogate()) shown += wordJoiner;
        shown += text[i];
    }
    return shown;
}

// The instructions to paste, selectable. What the user copies out of it is the text as written,
// without the joiners.
class InstructionsBlock final : public QTextEdit {
public:
    InstructionsBlock(std::string_view text, QWidget* parent) : QTextEdit(parent) {
        setObjectName(QStringLiteral("instructionsBlock"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFont(captionFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
        document()->setDocumentMargin(8);
        setStyleSheet(
            QStringLiteral("QTextEdit#instructionsBlock { background: palette(alternate-base); border: 1px solid "
                           "palette(midlight); border-radius: 6px; }"));
        setPlainText(joinedWords(qtText(text)));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        std::unique_ptr<QTextDocument> measured(document()->clone());
        measured->setDefaultFont(font());
        measured->setDefaultTextOption(document()->defaultTextOption());
        measured->setTextWidth(width - 2 * frameWidth());
        return static_cast<int>(std::ceil(measured->size().height())) + 2 * frameWidth();
    }
    // Eighty columns, as the file it goes into is written.
    QSize sizeHint() const override {
        const int width = 80 * fontMetrics().averageCharWidth() + 2 * (frameWidth() + 8);
        return {width, heightForWidth(width)};
    }
    // Narrow if need be; the height for the width it gets comes from `heightForWidth`.
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* data = new QMimeData;
        data->setText(textCursor().selection().toPlainText().remove(wordJoiner));
        return data;
    }
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        if (height() != heightForWidth(width())) updateGeometry();
    }
};

}  // namespace

AgentInstructions::AgentInstructions(MainLoop& loop, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), presenter_(loop, clipboard), refresh_(loop, [this] { refresh(); }) {
    const auto texts = AgentInstructionsPresenter::texts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(sectionHeader(texts.heading, this));
    layout->addWidget(captionLabel(texts.intro, this));

    layout->addWidget(new InstructionsBlock(texts.block, this));

    copy_ = new QPushButton(this);
    connect(copy_, &QPushButton::clicked, this, [this] { presenter_.copy(); });
    layout->addWidget(copy_, 0, Qt::AlignLeft);

    refresh_.watch(presenter_.copied());
    refresh();
}

void AgentInstructions::refresh() { copy_->setText(buttonTitle(presenter_.buttonTitle())); }

}  // namespace Velmorand
