/*
 * Keeps the tray icon in step with its sources. Any number of source changes in one loop turn post
 * a single update. That update asks the core for the glyph and label, publishes the label, and
 * arms a re-check for the end of the locked glyph. When the glyph changes, it either swaps the
 * image at once or starts a fade that reschedules itself frame by frame. Every timer and posted
 * callback goes through `lifetime_`'s guard.
 */
#include "Velmorand/shell/MenuBarIcon.hpp"

#include <algorithm>
#include <utility>

namespace Velmorand {

namespace {

using VelmorandCore::MenuBarGlyph;
using VelmorandCore::MenuBarGlyphInputs;
using VelmorandCore::Seconds;

// The evaluation of default inputs gives the image and label their values before the first real
// update.
const VelmorandCore::MenuBarGlyphEvaluation startingPoint = VelmorandCore::evaluateMenuBarGlyph({});

bool isUnusable(PhoneScanner::Link link) {
    return link == PhoneScanner::Link::bluetoothOff || link == PhoneScanner::Link::unauthorized ||
           link == PhoneScanner::Link::unsupported;
}

}  // namespace

MenuBarIcon::MenuBarIcon(Ports ports, Sources sources)
    : ports_(std::move(ports)),
      sources_(std::move(sources)),
      glyph_(startingPoint.glyph),
      image_(MenuBarImage(startingPoint.glyph)),
      label_(startingPoint.accessibilityLabel) {
    // One callback, which ignores the value, serves the typed observables. `notWatching` gets a
    // no-argument one because its `observe` passes no value.
    const auto changed = [this](const auto&) { sourceChanged(); };
    subscriptions_.push_back(sources_.link.observe(changed));
    subscriptions_.push_back(sources_.pause.observe(changed));
    subscriptions_.push_back(sources_.heldByNetwork.observe(changed));
    subscriptions_.push_back(sources_.lastLockFailed.observe(changed));
    subscriptions_.push_back(sources_.velmorandLockedAt.observe(changed));
    subscriptions_.push_back(sources_.notWatching.observe([this] { sourceChanged(); }));
    // The first update runs at once, not posted, so the real glyph shows right after construction.
    update(inputs());
    for (const auto delay : {firstLabelRefresh, secondLabelRefresh})
        ports_.loop.after(TimerClock::continuous, delay, lifetime_.guard([this] { applyAccessibilityLabel(); }));
}

// The current label is applied to the new target straight away.
void MenuBarIcon::setLabelTarget(std::function<void(const std::string&)> target) {
    labelTarget_ = std::move(target);
    applyAccessibilityLabel();
}

void MenuBarIcon::applyAccessibilityLabel() {
    if (labelTarget_) labelTarget_(label_.value());
}

// A network hold counts as paused. The time since the app's lock is taken on the uptime clock now,
// and is none when there has been no lock.
MenuBarGlyphInputs MenuBarIcon::inputs() const {
    const auto link = sources_.link.value();
    const auto& lockedAt = sources_.velmorandLockedAt.value();
    return MenuBarGlyphInputs{
        .bluetoothUnusable = isUnusable(link),
        .phoneConnected = link == PhoneScanner::Link::connected,
        .isPaused = sources_.pause.value().isPaused || sources_.heldByNetwork.value(),
        .lastLockFailed = sources_.lastLockFailed.value(),
        .notWatching = sources_.notWatching.read(),
        .secondsSinceVelmorandLock =
            lockedAt ? std::optional<Seconds>(ports_.clock.uptime() - *lockedAt) : std::nullopt,
    };
}

void MenuBarIcon::update(const MenuBarGlyphInputs& inputs) {
    const auto evaluation = VelmorandCore::evaluateMenuBarGlyph(inputs);
    label_.set(evaluation.accessibilityLabel);
    applyAccessibilityLabel();

    // The re-check is cancelled and re-armed on every update, so at most one is ever pending.
    cancel(expiry_);
    if (evaluation.glyph == MenuBarGlyph::locked && inputs.secondsSinceVelmorandLock) {
        // With a 10 s window and a lock 3 s ago, `remaining` is 7 s and the re-check fires at 7.05
        // s. An elapsed time past the window clamps to 0.
        const Seconds remaining =
            std::max(VelmorandCore::menuBarLockedSeconds - *inputs.secondsSinceVelmorandLock, Seconds(0));
        expiry_ = ports_.loop.after(TimerClock::uptime, remaining + recheckMargin, lifetime_.guard([this] {
            // The id is cleared before updating so that update's `cancel` does not act on the
            // timer that is firing.
            expiry_.reset();
            update(this->inputs());
        }));
    }

    if (evaluation.glyph == glyph_) return;  // a running fade goes on
    // A fade under way goes on from the frame on show.
    MenuBarImage from = image_.value();
    glyph_ = evaluation.glyph;
    cancel(fade_);
    // When less motion is asked for, the new glyph replaces the image at once, with no fade.
    if (ports_.reduceMotion()) {
        image_.set(MenuBarImage(glyph_));
        return;
    }
    const auto start = ports_.clock.continuous();
    fade_ = ports_.loop.after(TimerClock::continuous, Seconds(0),
                              lifetime_.guard([this, from = std::move(from), start] { fadeStep(from, start); }));
}

// Progress comes from elapsed time over 0.4 s, so a late frame jumps ahead instead of slowing the
// fade. The smoothstep t²(3−2t) maps 0.25 to 0.15625 and 0.5 to 0.5. Frames repeat every 0.016 s
// until t reaches 1, then a still image of the glyph replaces the frame.
void MenuBarIcon::fadeStep(MenuBarImage from, VelmorandCore::ContinuousInstant start) {
    const double t = (ports_.clock.continuous() - start) / fadeDuration;
    if (t >= 1) {
        fade_.reset();
        image_.set(MenuBarImage(glyph_));
        return;
    }
    const double eased = t * t * (3 - 2 * t);
    image_.set(MenuBarImage::fading(from, glyph_, eased));
    fade_ = ports_.loop.after(TimerClock::continuous, frameInterval,
                              lifetime_.guard([this, from = std::move(from), start] { fadeStep(from, start); }));
}

void MenuBarIcon::sourceChanged() {
    // Changes in one turn come to one update, which reads the newest values.
    if (std::exchange(refreshPosted_, true)) return;
    ports_.loop.post(lifetime_.guard([this] {
        refreshPosted_ = false;
        update(inputs());
    }));
}

// The id is reset even without a timer, so afterwards no id is ever left set.
void MenuBarIcon::cancel(std::optional<TimerId>& timer) {
    if (timer) ports_.loop.cancel(*timer);
    timer.reset();
}

}  // namespace Velmorand
