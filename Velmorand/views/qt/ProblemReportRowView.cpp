#include "Velmorand/views/qt/ProblemReportRowView.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

ProblemReportRowView::ProblemReportRowView(MainLoop& loop, ProblemReportMail& report, std::string_view supportMailbox,
                                           QWidget* parent)
    : QWidget(parent), row_(report), refresh_(loop, [this] { refresh(); }) {
    const auto texts = ProblemReportRow::texts(supportMailbox);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One of the two shows at a time; hidden, the other takes no room.
    auto* idle = new QWidget;
    auto* idleLayout = new QVBoxLayout(idle);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    idleLayout->setSpacing(4);
    email_ = new QPushButton(buttonTitle(texts.button));
    idleLayout->addWidget(email_, 0, Qt::AlignLeft);
    // The address in it is text, never a link.
    idleLayout->addWidget(captionLabel(texts.caption));
    layout->addWidget(idle_ = idle);

    auto* gathering = new QWidget;
    auto* gatheringLayout = new QHBoxLayout(gathering);
    gatheringLayout->setContentsMargins(0, 0, 0, 0);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);  // turns without an end
    busy->setTextVisible(false);
    busy->setFixedWidth(48);
    busy->setMaximumHeight(10);
    gatheringLayout->addWidget(busy, 0, Qt::AlignVCenter);
    gatheringLayout->addWidget(plainLabel(texts.gathering), 0, Qt::AlignVCenter);
    gatheringLayout->addStretch();
    cancel_ = new QPushButton(buttonTitle(texts.cancel));
    gatheringLayout->addWidget(cancel_, 0, Qt::AlignVCenter);
    layout->addWidget(gathering_ = gathering);

    connect(email_, &QPushButton::clicked, this, [this] { row_.emailReport(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { row_.cancel(); });
    refresh_.watch(row_.isGathering());
    refresh();
}

void ProblemReportRowView::refresh() {
    const bool gathering = row_.isGathering().value();
    idle_->setVisible(!gathering);
    gathering_->setVisible(gathering);
}

}  // namespace Velmorand
