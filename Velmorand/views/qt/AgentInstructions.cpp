#include "Velmorand/views/qt/AgentInstructions.hpp"

#include <QFontDatabase>
#include <QVBoxLayout>

#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

AgentInstructions::AgentInstructions(MainLoop& loop, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), presenter_(loop, clipboard), refresh_(loop, [this] { refresh(); }) {
    const auto texts = AgentInstructionsPresenter::texts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(sectionHeader(texts.heading, this));
    layout->addWidget(captionLabel(texts.intro, this));

    auto* block = plainLabel(texts.block, this);
    block->setObjectName(QStringLiteral("instructionsBlock"));
    block->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    block->setWordWrap(true);
    block->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    block->setMargin(8);  // a margin, unlike a style sheet's padding, counts in the wrapped height
    block->setStyleSheet(
        QStringLiteral("QLabel#instructionsBlock { background: palette(alternate-base); border: 1px solid "
                       "palette(midlight); border-radius: 6px; }"));
    layout->addWidget(block);

    copy_ = new QPushButton(this);
    connect(copy_, &QPushButton::clicked, this, [this] { presenter_.copy(); });
    layout->addWidget(copy_, 0, Qt::AlignLeft);

    refresh_.watch(presenter_.copied());
    refresh();
}

void AgentInstructions::refresh() { copy_->setText(buttonTitle(presenter_.buttonTitle())); }

}  // namespace Velmorand
