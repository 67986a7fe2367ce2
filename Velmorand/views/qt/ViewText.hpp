#pragma once

#include <QLabel>
#include <QString>
#include <string_view>

namespace Velmorand {

// Text for the widgets. Whatever is shown comes from outside the view's own strings at some
// point (the phone's name, versions, errors), so labels never read it as markup.
QString qtText(std::string_view text);

// A button or menu title: Qt reads "&" as the mnemonic marker, so a name like "A&B" doubles it.
QString buttonTitle(std::string_view text);

// A label that shows its text as it stands, never as rich text.
QLabel* plainLabel(std::string_view text, QWidget* parent = nullptr);

}  // namespace Velmorand
