#pragma once

#include <QWidget>

namespace Velmorand {

// A section's place on the settings page. The page opens and closes the place (a section that
// needs a paired phone); the section may still hide itself when it has nothing to say. The
// place shows only while both agree, so neither overrides the other and an empty section
// leaves no gap.
class SectionPlace final : public QWidget {
public:
    SectionPlace(QWidget* section, QWidget* parent);

    void setOpen(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QWidget* section_;
    bool open_ = true;
};

}  // namespace Velmorand
