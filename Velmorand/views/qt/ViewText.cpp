#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString buttonTitle(std::string_view text) { return qtText(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QLabel* plainLabel(std::string_view text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(qtText(text));
    return label;
}

}  // namespace Velmorand
