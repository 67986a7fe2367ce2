#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

#include "Velmorand/shell/PhoneStatusLabel.hpp"

namespace Velmorand {

class StatusSpinner;

// The phone's status line: a dot in the tone's colour, or a small spinner while something is
// under way, before the text. Screen readers get the text alone.
class PhoneStatusLine : public QWidget {
public:
    explicit PhoneStatusLine(QWidget* parent = nullptr);
    void setStatus(const PhoneStatusLabel& label);
    QString text() const { return text_->text(); }

private:
    QLabel* dot_;
    StatusSpinner* spinner_;
    QLabel* text_;
    std::optional<PhoneStatusLabel> shown_;  // none before the first status
};

}  // namespace Velmorand
