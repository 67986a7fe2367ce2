/*
 * Drives a MenuBarIcon on a simulated clock and event loop by setting its observable sources
 * directly, then checks the glyph inputs it derives, the label it pushes to a tray target, when
 * the locked glyph expires, and the frame-by-frame cross-fade between glyphs. The fixture records
 * every image the icon publishes together with the uptime it arrived at, so a test can assert both
 * what was shown and when. Each test sets its starting sources and reduceMotion first and then
 * calls make(), which builds the icon and subscribes the recorder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/MenuBarIcon.hpp"

using namespace Velmorand;
using Link = PhoneScanner::Link;
using VelmorandCore::MenuBarGlyph;
using VelmorandCore::Seconds;
using VelmorandCore::uptimeAt;
using VelmorandCore::uptimeSeconds;

namespace {

// Test payload for the not-watching source, passed to the icon through watchedPresence; the inputs
// test expects any present note to set notWatching.
struct NotWatchingNote {
    int signal = 0;
    bool operator==(const NotWatchingNote&) const = default;
};

// The icon on a simulated computer, its sources in the test's hands and every image it showed
// recorded with the uptime it came at.
class MenuBarIconTest : public ::testing::Test {
protected:
    SimWorld world;
    // Starts unknown, which the first test expects to produce default inputs rather than
    // bluetoothUnusable.
    VelmorandCore::Observable<Link> link{Link::unknown};
    VelmorandCore::Observable<VelmorandCore::PauseState> pause;
    VelmorandCore::Observable<bool> heldByNetwork{false};
    VelmorandCore::Observable<bool> lastLockFailed{false};
    // Empty means no lock; with a value the icon derives secondsSinceVelmorandLock from it against
    // the clock.
    VelmorandCore::Observable<std::optional<VelmorandCore::Uptime>> lockedAt;
    VelmorandCore::Observable<std::optional<NotWatchingNote>> notWatching;
    // Read through the lambda given in Ports, so the icon sees whatever value it holds when asked.
    bool reduceMotion = false;
    std::unique_ptr<MenuBarIcon> icon;
    struct Shown {
        double at;
        MenuBarImage image;
    };
    // Holds only images published after make(): in the locked-glyph test two entries arrive and
    // neither is the armed image present at construction.
    std::vector<Shown> shown;
    // Kept for the fixture's life so the recorder stays attached to the icon's image.
    VelmorandCore::Subscription watch;

    void make() {
        icon = std::make_unique<MenuBarIcon>(
            MenuBarIcon::Ports{
                .clock = world.clock(), .loop = world.loop(), .reduceMotion = [this] { return reduceMotion; }},
            MenuBarIcon::Sources{.link = link,
                                 .pause = pause,
                                 .heldByNetwork = heldByNetwork,
                                 .lastLockFailed = lastLockFailed,
                                 .velmorandLockedAt = lockedAt,
                                 .notWatching = watchedPresence(notWatching)});
        // Stamps each image with the simulated uptime at which it was published.
        watch = icon->image().observe([this](const MenuBarImage& image) { shown.push_back({uptime(), image}); });
    }

    double uptime() { return uptimeSeconds(world.clock().uptime()); }
    // Advances by the gap to an absolute uptime; for example, at 0.2 s, runUntil(1) runs the world
    // for 0.8 s.
    void runUntil(double at) { world.runFor(Seconds(at - uptime())); }
    MenuBarGlyph still() const {
        // A non-null under() means a cross-fade is still running; this fails the test without
        // stopping it and still returns the top glyph.
        EXPECT_EQ(icon->image().value().under(), nullptr) << "mid-fade";
        return icon->image().value().glyph();
    }
};

TEST_F(MenuBarIconTest, TheInputsFollowTheSources) {
    make();
    using VelmorandCore::MenuBarGlyphInputs;
    EXPECT_EQ(icon->inputs(), MenuBarGlyphInputs{});
    // Each of the three link states that leave Bluetooth unusable sets that flag and nothing else.
    for (const auto unusable : {Link::bluetoothOff, Link::unauthorized, Link::unsupported}) {
        link.set(unusable);
        EXPECT_EQ(icon->inputs(), MenuBarGlyphInputs{.bluetoothUnusable = true});
    }
    link.set(Link::connected);
    heldByNetwork.set(true);
    lastLockFailed.set(true);
    notWatching.set(NotWatchingNote{-80});
    runUntil(50);
    // Lock at 47.5 with the clock at 50 gives Seconds(2.5); heldByNetwork alone is what sets
    // isPaused here.
    lockedAt.set(uptimeAt(47.5));
    EXPECT_EQ(icon->inputs(), (MenuBarGlyphInputs{.phoneConnected = true,
                                                  .isPaused = true,
                                                  .lastLockFailed = true,
                                                  .notWatching = true,
                                                  .secondsSinceVelmorandLock = Seconds(2.5)}));
    // With heldByNetwork cleared, a paused PauseState sets isPaused by itself, so either source is
    // enough.
    heldByNetwork.set(false);
    VelmorandCore::PauseState paused;
    paused.isPaused = true;
    pause.set(paused);
    EXPECT_TRUE(icon->inputs().isPaused);
}

TEST_F(MenuBarIconTest, TheLabelGoesOntoTheTrayItemOnEveryUpdateAndTwiceAfterLaunch) {
    link.set(Link::connected);
    make();
    std::vector<std::pair<double, std::string>> applied;
    icon->setLabelTarget([&](const std::string& label) { applied.emplace_back(uptime(), label); });
    // Setting a target applies the current label at once, before any time passes.
    ASSERT_EQ(applied.size(), 1u) << "at once";

    runUntil(0.49);
    // The launch refresh re-applies the label at 0.5 s and 2.5 s, so nothing new lands by 0.49 s.
    EXPECT_EQ(applied.size(), 1u);
    runUntil(3);
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_NEAR(applied[1].first, 0.5, 1e-9);
    EXPECT_NEAR(applied[2].first, 2.5, 1e-9);

    // An update that leaves the label as it was still applies it: the host may have lost it.
    link.set(Link::connecting);
    link.set(Link::connected);
    // runDue runs only the work already due, without advancing the clock.
    world.runDue();
    EXPECT_EQ(applied.size(), 4u);
    EXPECT_EQ(applied.back().second, "Velmorand, watching");
    runUntil(60);
    // After the two launch refreshes, only source updates apply the label.
    EXPECT_EQ(applied.size(), 4u) << "the launch refresh ends";
}

TEST_F(MenuBarIconTest, TheLockedGlyphEndsJustAfterTenSecondsOfUptimeWhateverUpdatesCameBetween) {
    // Reduced motion swaps images in one step, so still() never finds a fade in progress.
    reduceMotion = true;
    link.set(Link::connected);
    make();
    EXPECT_EQ(still(), MenuBarGlyph::armed);

    runUntil(100);
    // A lock at uptime 100 keeps the locked glyph until the re-check at about 110.05.
    lockedAt.set(world.clock().uptime());
    world.runDue();
    EXPECT_EQ(still(), MenuBarGlyph::locked);
    EXPECT_EQ(icon->label().value(), "Velmorand, locked your computer");

    runUntil(104);
    link.set(Link::connecting);  // an update; the glyph stays, and so does the re-check's time
    link.set(Link::connected);
    // 110.04 is still locked and 110.06 is armed; the recorded switch lands at 110.05, untouched
    // by the updates at 104.
    runUntil(110.04);
    EXPECT_EQ(still(), MenuBarGlyph::locked);
    runUntil(110.06);
    EXPECT_EQ(still(), MenuBarGlyph::armed);
    EXPECT_EQ(icon->label().value(), "Velmorand, watching");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[1].at, 110.05, 1e-9);

    // A lock the icon learns of late: the re-check comes at once.
    lockedAt.set(uptimeAt(uptime() - 20));
    world.runDue();
    EXPECT_EQ(still(), MenuBarGlyph::armed);
}

TEST_F(MenuBarIconTest, AGlyphChangeCrossFadesOverFourTenthsOfASecondWithEasedMixes) {
    make();
    // With link unknown and nothing else set, the glyph is noPhone.
    EXPECT_EQ(still(), MenuBarGlyph::noPhone);
    EXPECT_EQ(icon->label().value(), "Velmorand, iPhone not connected");

    link.set(Link::connected);
    world.runDue();
    // glyph() already reports the target while the image is still fading toward it.
    EXPECT_EQ(icon->glyph(), MenuBarGlyph::armed);
    EXPECT_EQ(icon->label().value(), "Velmorand, watching");
    runUntil(1);
    EXPECT_EQ(still(), MenuBarGlyph::armed);

    // Every frame except the last keeps noPhone underneath, armed on top and a mix rising strictly
    // below 1; the last frame is the plain still.
    ASSERT_GE(shown.size(), 20u);
    double lastMix = -1;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const auto& frame = shown[i].image;
        ASSERT_NE(frame.under(), nullptr);
        EXPECT_EQ(*frame.under(), MenuBarImage(MenuBarGlyph::noPhone));
        EXPECT_EQ(frame.glyph(), MenuBarGlyph::armed);
        EXPECT_GT(frame.mix(), lastMix);
        EXPECT_LT(frame.mix(), 1);
        lastMix = frame.mix();
    }
    // smoothstep at t = 0.8 of the 0.4 s
    const auto at = [&](double time) {
        for (const auto& s : shown)
            if (s.at >= time - 1e-9) return s.image.mix();
        return -1.0;
    };
    EXPECT_NEAR(at(0.32), 0.896, 0.05);
    // The fade ends within 0.017 s of 0.4 s.
    EXPECT_NEAR(shown.back().at, 0.4, 0.017);
}

TEST_F(MenuBarIconTest, ASecondChangeMidFadeFadesOnFromTheFrameOnShow) {
    make();
    link.set(Link::connected);
    runUntil(0.2);
    // At 0.2 s the image is mid-fade from noPhone to armed.
    const MenuBarImage halfway = icon->image().value();
    ASSERT_NE(halfway.under(), nullptr);
    shown.clear();

    // The new fade keeps the half-mixed composite captured at 0.2 s underneath, rather than
    // noPhone or armed.
    lastLockFailed.set(true);
    runUntil(1);
    EXPECT_EQ(still(), MenuBarGlyph::attention);
    ASSERT_GE(shown.size(), 2u);
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        ASSERT_NE(shown[i].image.under(), nullptr);
        EXPECT_EQ(*shown[i].image.under(), halfway);
        EXPECT_EQ(shown[i].image.glyph(), MenuBarGlyph::attention);
    }
}

TEST_F(MenuBarIconTest, WithLessMotionTheImageChangesInOneStep) {
    reduceMotion = true;
    make();
    link.set(Link::unsupported);
    runUntil(1);
    // unsupported already gives attention, so this change publishes no image.
    lastLockFailed.set(true);  // the same glyph: nothing new to show
    runUntil(2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].image, MenuBarImage(MenuBarGlyph::attention));
    // Exactly 0, because the single image was published without a fade.
    EXPECT_EQ(shown[0].at, 0);
}

// This test has no expectations; it passes if the pending fade frames and the lock re-check run
// for 20 s after the icon is destroyed without touching it.
TEST_F(MenuBarIconTest, AnIconGoneMidFadeAndBeforeItsRecheckLeavesNothingBehind) {
    link.set(Link::connected);
    make();
    lockedAt.set(world.clock().uptime());
    world.runDue();  // a fade and a re-check are pending
    icon.reset();
    link.set(Link::notPaired);
    world.runFor(Seconds(20));
}

}  // namespace
