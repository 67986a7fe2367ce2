/*
 * Lays out the crash prompt and routes its three buttons to a CrashPrompt built from the reporter
 * and the close action. The layout's fixed-size constraint makes the widget, and so its window,
 * take exactly the layout's size hint. The width is set by the explanation, and the height grows
 * with its wrapped text.
 */
#include "Velmorand/views/qt/CrashReportView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Velmorand/views/qt/AppIcon.hpp"
#include "Velmorand/views/qt/DefaultButton.hpp"
#include "Velmorand/views/qt/SecondaryText.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

CrashReportView::CrashReportView(CrashReporter& reporter, std::function<void()> close, QWidget* parent)
    : QWidget(parent), prompt_(reporter, std::move(close)) {
    const auto texts = CrashPrompt::texts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 28);
    layout->setSpacing(14);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The icon label starts without a parent, and the layout reparents it to this view.
    layout->addWidget(appIconLabel(72), 0, Qt::AlignHCenter);

    auto* headline = plainLabel(texts.headline);
    QFont font = headline->font();
    // The headline is 1.4 times the default point size, so 13 pt becomes 18.2 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    headline->setFont(font);
    headline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(headline);

    auto* explanation = secondaryLabel(texts.explanation);
    explanation->setAlignment(Qt::AlignHCenter);
    // 440 wide in all: the text wraps within it and the window grows in height.
    explanation->setFixedWidth(440 - 2 * 36);
    layout->addWidget(explanation);

    layout->addSpacing(6);
    email_ = new QPushButton(buttonTitle(texts.email));
    // The button is eight pixels taller than its natural height and at least 180 wide.
    email_->setMinimumHeight(email_->sizeHint().height() + 8);
    email_->setMinimumWidth(180);
    // Return or Enter anywhere in this view clicks the email button.
    makeDefaultButton(*this, *email_);
    layout->addWidget(email_, 0, Qt::AlignHCenter);

    auto* links = new QHBoxLayout;
    links->setSpacing(18);
    show_ = new QPushButton(buttonTitle(texts.show));
    notNow_ = new QPushButton(buttonTitle(texts.notNow));
    for (auto* button : {show_, notNow_}) {
        makeLinkButton(*button);
        links->addWidget(button);
    }
    layout->addLayout(links);
    // Centres the two link buttons as one group, 18 pixels apart.
    layout->setAlignment(links, Qt::AlignHCenter);

    connect(email_, &QPushButton::clicked, this, [this] { prompt_.emailReport(); });
    connect(show_, &QPushButton::clicked, this, [this] { prompt_.showReport(); });
    connect(notNow_, &QPushButton::clicked, this, [this] { prompt_.notNow(); });
}

}  // namespace Velmorand
