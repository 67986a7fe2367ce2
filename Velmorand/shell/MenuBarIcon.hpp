#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/shell/MenuBarImage.hpp"
#include "VelmorandCore/link/MenuBarGlyph.hpp"
#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// A fact read now and watched for changes, for a source whose own type the icon need not know.
struct WatchedFlag {
    std::function<bool()> read;
    std::function<VelmorandCore::Subscription(std::function<void()> changed)> observe;
};

// Whether an optional observable holds a value, as a watched flag.
template <class T>
WatchedFlag watchedPresence(const VelmorandCore::Observable<std::optional<T>>& property) {
    return WatchedFlag{
        .read = [&property] { return property.value().has_value(); },
        .observe =
            [&property](std::function<void()> changed) {
                return property.observe([changed = std::move(changed)](const std::optional<T>&) { changed(); });
            },
    };
}

// The tray icon's model: the glyph of the app's state (the core's choice) as an image, with a
// cross-fade between glyphs unless the desktop asks for less motion, and its spoken label. After
// one of the app's own locks the locked glyph stays 10 s; a re-check just after that puts back
// the glyph of the state then, even when nothing else changes.
class MenuBarIcon {
public:
    static constexpr VelmorandCore::Seconds fadeDuration{0.4};
    static constexpr VelmorandCore::Seconds frameInterval{0.016};
    // The re-check comes this long after the locked glyph's time is up, so that it has ended.
    static constexpr VelmorandCore::Seconds recheckMargin{0.05};
    // The tray host may build its item after the app starts, so the label is applied again
    // this long after the launch, and once more a little later.
    static constexpr VelmorandCore::Seconds firstLabelRefresh{0.5};
    static constexpr VelmorandCore::Seconds secondLabelRefresh{2.5};

    // Where the facts come from; all of it outlives the icon.
    struct Sources {
        const VelmorandCore::Observable<PhoneScanner::Link>& link;
        const VelmorandCore::Observable<VelmorandCore::PauseState>& pause;
        const VelmorandCore::Observable<bool>& heldByNetwork;
        const VelmorandCore::Observable<bool>& lastLockFailed;
        const VelmorandCore::Observable<std::optional<VelmorandCore::Uptime>>& velmorandLockedAt;
        WatchedFlag notWatching;  // learning's note that the engine does not watch yet
    };

    struct Ports {
        const Clock& clock;
        MainLoop& loop;
        std::function<bool()> reduceMotion;  // read at each change of glyph
    };

    // Starts from the glyph of no facts at all, then moves to the glyph of the real ones.
    MenuBarIcon(Ports ports, Sources sources);
    MenuBarIcon(const MenuBarIcon&) = delete;
    MenuBarIcon& operator=(const MenuBarIcon&) = delete;

    const VelmorandCore::Observable<MenuBarImage>& image() const { return image_; }
    const VelmorandCore::Observable<std::string>& label() const { return label_; }
    VelmorandCore::MenuBarGlyph glyph() const { return glyph_; }

    VelmorandCore::MenuBarGlyphInputs inputs() const;
    void update(const VelmorandCore::MenuBarGlyphInputs& inputs);

    // Where the spoken label goes on the tray's item: applied at once, on every update (changed
    // or not) and by the launch refresh. Without one the label is only published.
    void setLabelTarget(std::function<void(const std::string&)> target);

private:
    void sourceChanged();
    void fadeStep(MenuBarImage from, VelmorandCore::ContinuousInstant start);
    void cancel(std::optional<TimerId>& timer);
    void applyAccessibilityLabel();

    Ports ports_;
    Sources sources_;
    VelmorandCore::MenuBarGlyph glyph_;
    VelmorandCore::Observable<MenuBarImage> image_;
    VelmorandCore::Observable<std::string> label_;
    std::optional<TimerId> fade_;
    std::optional<TimerId> expiry_;
    std::function<void(const std::string&)> labelTarget_;
    bool refreshPosted_ = false;
    std::vector<VelmorandCore::Subscription> subscriptions_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
