#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <optional>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/LockDistanceNoteModel.hpp"
#include "Velmorand/views/SensitivitySliderModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "Velmorand/views/qt/SettingsRows.hpp"

namespace Velmorand {

// The lock-distance slider: an integer slider in tenths of a dB from "Close" to "Far". A drag
// writes the settings at each step and is one undo step; so is each key press.
class SensitivitySlider : public QWidget {
public:
    static constexpr int tenths = 10;

    SensitivitySlider(MainLoop& loop, SensitivitySliderModel model, QWidget* parent = nullptr);

    QSlider* slider() const { return slider_; }
    QString caption() const { return caption_->text(); }

private:
    void refresh();
    void moved(int value);

    SensitivitySliderModel model_;
    QSlider* slider_;
    QLabel* caption_;
    ViewRefresh refresh_;
};

// The note under the slider with its Undo button; hidden while there is nothing to undo.
class LockDistanceNote : public QWidget {
public:
    // A learned change can be undone for a day only, and its time reads "at" or "on" by the
    // date: nothing observable changes when either runs out, so the note looks again this often.
    static constexpr VelmorandCore::Seconds recheckPeriod{60};

    LockDistanceNote(MainLoop& loop, LockDistanceNoteModel model, QWidget* parent = nullptr);
    ~LockDistanceNote() override;

    QString text() const { return text_->text(); }
    QPushButton* undoButton() const { return button_; }

private:
    void refresh();

    LockDistanceNoteModel model_;
    QLabel* text_;
    QPushButton* button_;
    std::optional<LockDistanceNoteModel::Kind> kind_;
    MainLoop& loop_;
    ViewRefresh refresh_;
    TimerId recheck_;
};

// The "Lock distance" rows: the slider, its note and the missed-lock row, which share one
// undo step that starts empty with each new card.
class LockDistanceCard {
public:
    using RowFactory = std::function<QWidget*(QWidget* parent)>;

    LockDistanceCard(AppModel& app, bool showsLearnedNotes, SettingsGroup& group, const RowFactory& missedLockRow);
    LockDistanceCard(const LockDistanceCard&) = delete;
    LockDistanceCard& operator=(const LockDistanceCard&) = delete;
    // Takes its rows out of the group.
    ~LockDistanceCard();

    SensitivitySlider& slider() const { return *slider_; }
    LockDistanceNote& note() const { return *note_; }

private:
    VelmorandCore::Observable<VelmorandCore::LevelUndo> undo_;
    SensitivitySlider* slider_;
    LockDistanceNote* note_;
    QWidget* missedLock_ = nullptr;
};

}  // namespace Velmorand
