#include "Velmorand/views/qt/UpdateReadyView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Velmorand/shell/UpdateController.hpp"
#include "Velmorand/views/qt/AppIcon.hpp"
#include "Velmorand/views/qt/DefaultButton.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

UpdateReadyView::UpdateReadyView(const std::string& version, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    const auto texts = updateNoticeTexts(version);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(appIconLabel(64), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    // The version comes from the update feed: plain text.
    auto* headline = plainLabel(texts.headline);
    QFont font = headline->font();
    font.setWeight(QFont::DemiBold);
    headline->setFont(font);
    headline->setWordWrap(true);
    column->addWidget(headline);
    auto* body = secondaryLabel(texts.body);
    column->addWidget(body);
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    later_ = new QPushButton(buttonTitle(texts.later));
    open_ = new QPushButton(buttonTitle(texts.open));
    makeDefaultButton(*this, *open_);
    buttons->addWidget(later_);
    buttons->addWidget(open_);
    column->addLayout(buttons);
    layout->addLayout(column, 1);
    setFixedWidth(400);

    connect(later_, &QPushButton::clicked, this, [this] {
        if (actions_.later) actions_.later();
    });
    connect(open_, &QPushButton::clicked, this, [this] {
        if (actions_.openDownloadPage) actions_.openDownloadPage();
    });
}

}  // namespace Velmorand
