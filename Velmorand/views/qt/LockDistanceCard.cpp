/*
 * Builds the lock-distance rows. SensitivitySlider maps a QSlider's integer value in tenths to the
 * model's position, wrapping each change in editingChanged calls so that a drag or a key press is
 * one edit. It refreshes from the model without feeding its own write back. LockDistanceNote shows
 * the model's current line with its Undo button, hides itself when there is none, and looks again
 * every recheckPeriod on a repeating timer it cancels when destroyed. LockDistanceCard builds both
 * around one shared undo_, adds them and an optional missed-lock row to the group, and deletes
 * them when it goes.
 */
#include "Velmorand/views/qt/LockDistanceCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "Velmorand/views/qt/ViewText.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;

namespace {

QLabel* endLabel(std::string_view key, QWidget* parent) {
    auto* label = captionLabel(localized(key), parent);
    label->setWordWrap(false);
    // The slider's own name and hint say what the ends mean.
    label->setAccessibleName(QString());
    return label;
}

}  // namespace

SensitivitySlider::SensitivitySlider(MainLoop& loop, SensitivitySliderModel model, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      slider_(new QSlider(Qt::Horizontal, this)),
      caption_(captionLabel("", this)),
      refresh_(loop, [this] { refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto sentence = SensitivitySliderModel::sentence();
    layout->addWidget(plainLabel(sentence, this));

    auto* ends = new QHBoxLayout;
    ends->setSpacing(8);
    ends->addWidget(endLabel("Close", this));
    // The range is in tenths, so a single step of 10 is one whole unit and a page step of 50 is
    // five.
    slider_->setRange(static_cast<int>(LockDistance::closeEnd) * tenths,
                      static_cast<int>(LockDistance::farEnd) * tenths);
    slider_->setSingleStep(tenths);
    slider_->setPageStep(5 * tenths);
    slider_->setAccessibleName(qtText(sentence));
    slider_->setAccessibleDescription(qtText(localized(
        "Toward Close, Velmorand locks when you are closer to your computer. Toward Far, it waits until you are "
        "farther away.")));
    ends->addWidget(slider_, 1);
    ends->addWidget(endLabel("Far", this));
    layout->addLayout(ends);
    layout->addWidget(caption_);

    // Pressing the handle opens an edit and releasing it closes it, so everything written during
    // the drag is one edit.
    QObject::connect(slider_, &QSlider::sliderPressed, this, [this] { model_.editingChanged(true); });
    QObject::connect(slider_, &QSlider::sliderReleased, this, [this] {
        model_.editingChanged(false);
        refresh_.schedule();  // the handle settles on the whole dB it wrote
    });
    // valueChanged fires for drags, key presses and clicks beside the handle; refresh's own
    // setValue is silenced by the QSignalBlocker.
    QObject::connect(slider_, &QSlider::valueChanged, this, [this](int value) { moved(value); });
    model_.watch(refresh_);
    refresh();
}

void SensitivitySlider::moved(int value) {
    // A value of 125 becomes a position of 12.5.
    const double position = value / static_cast<double>(tenths);
    // During a drag the edit is already open from sliderPressed, so each step is written without
    // opening a new one.
    if (slider_->isSliderDown()) return model_.setPosition(position);
    // A key press or a click beside the handle is a whole change of its own.
    model_.editingChanged(true);
    model_.setPosition(position);
    model_.editingChanged(false);
}

void SensitivitySlider::refresh() {
    caption_->setText(qtText(model_.caption()));
    // A drag under way keeps its handle where the pointer is.
    if (slider_->isSliderDown()) return;
    // Without the blocker, setting the value would call moved and write the rounded value back as
    // a new edit.
    const QSignalBlocker quiet(slider_);
    // A position of 12.34 becomes 123.4, which rounds to 123.
    slider_->setValue(VelmorandCore::roundedInt<int>(model_.position() * tenths));
}

LockDistanceNote::LockDistanceNote(MainLoop& loop, LockDistanceNoteModel model, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      text_(captionLabel("", this)),
      button_(new QPushButton(this)),
      loop_(loop),
      refresh_(loop, [this] { refresh(); }),
      recheck_(loop.every(TimerClock::continuous, recheckPeriod, [this] { refresh_.schedule(); })) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(text_, 1);
    layout->addWidget(button_, 0, Qt::AlignTop);
    QObject::connect(button_, &QPushButton::clicked, this, [this] {
        // kind_ is empty while no line is shown, so a click then does nothing.
        if (kind_) model_.undo(*kind_);
    });
    model_.watch(refresh_);
    refresh();
}

// Cancels the repeating timer so it cannot schedule a refresh on a destroyed note.
LockDistanceNote::~LockDistanceNote() { loop_.cancel(recheck_); }

void LockDistanceNote::refresh() {
    const auto line = model_.line();
    // Remembers the kind of the line shown, so Undo acts on what the user saw.
    kind_ = line ? std::optional(line->kind) : std::nullopt;
    setVisible(line.has_value());
    if (!line) return;
    text_->setText(qtText(line->text));
    button_->setText(buttonTitle(line->button));
}

LockDistanceCard::LockDistanceCard(AppModel& app, bool showsLearnedNotes, SettingsGroup& group,
                                   const RowFactory& missedLockRow) {
    const auto& ports = app.ports();
    // The slider and the note share undo_, so an undo step taken through one shows up in the
    // other.
    slider_ = new SensitivitySlider(ports.loop, SensitivitySliderModel(app.preferences(), undo_));
    group.addRow(slider_);
    note_ = new LockDistanceNote(ports.loop, LockDistanceNoteModel(
                                                 {
                                                     .preferences = app.preferences(),
                                                     .learning = app.learning(),
                                                     .clock = ports.clock,
                                                     .undo = undo_,
                                                     .wording = {.locale = ports.locale, .timeZone = ports.timeZone},
                                                 },
                                                 showsLearnedNotes));
    group.addRow(note_);
    if (missedLockRow) {
        // The factory may return null; only a real row is added.
        missedLock_ = missedLockRow(&group);
        if (missedLock_) group.addRow(missedLock_);
    }
}

LockDistanceCard::~LockDistanceCard() {
    // Deletes in reverse order of creation; deleting a widget also takes it out of its layout, and
    // deleting a null missed-lock row does nothing.
    delete missedLock_;
    delete note_;
    delete slider_;
}

}  // namespace Velmorand
