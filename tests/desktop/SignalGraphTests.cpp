#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <memory>

#include "Velmorand/link/LearningWorld.hpp"
#include "Velmorand/shell/SimulatedApp.hpp"
#include "Velmorand/views/qt/Legend.hpp"
#include "Velmorand/views/qt/MissedLockNote.hpp"
#include "Velmorand/views/qt/MissedLockRow.hpp"
#include "Velmorand/views/qt/RecentLocks.hpp"
#include "Velmorand/views/qt/SignalGraph.hpp"
#include "Velmorand/views/qt/SignalPlot.hpp"
#include "Velmorand/views/qt/SignalSection.hpp"
#include "desktop/Screenshot.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::DebugLogRecord;
using VelmorandCore::Seconds;
using VelmorandCore::Settings;
using VelmorandCore::Uptime;

bool near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <
           60;
}

QStringList visibleLabels(const QWidget& widget) {
    QStringList texts;
    for (const auto* label : widget.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&widget) && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

// A phone held right beside the computer reads stronger than the chart's top: the line is
// cut where it leaves the plot, and nothing is drawn over the space above it.
TEST(SignalPlot, StrongReadingIsCutAtThePlotsTopEdge) {
    constexpr Uptime now = VelmorandCore::uptimeAt(500);
    SignalGraphModel::Inputs in;
    in.settings = Settings::standard();
    for (const double ago : {10.0, 5.0, 0.0}) {
        const double rssi = ago == 5 ? -20 : -60;
        in.signal.push_back({now - Seconds(ago), DebugLogRecord::Kind::rssi, rssi, rssi});
    }
    const auto display = SignalGraphModel::build(in, now, {});

    QPalette palette;
    QImage image(420, SignalPlot::chartHeight, QImage::Format_ARGB32);
    image.fill(palette.color(QPalette::Window));
    QFont font;
    {
        QPainter painter(&image);
        SignalPlot::paint(painter, image.rect(), display, palette, font);
    }
    const QRect plot = SignalPlot::plotArea(image.rect(), QFontMetrics(font));
    ASSERT_GT(plot.top(), 0);
    const QColor signal = palette.color(QPalette::Highlight);
    for (int y = 0; y < plot.top(); ++y) {
        for (int x = 0; x < image.width(); ++x) ASSERT_FALSE(near(image.pixel(x, y), signal)) << x << "," << y;
    }
    const int peak = plot.left() + int(std::lround((115.0 / 120.0) * plot.width()));
    bool meets = false;
    for (int x = peak - 6; x <= peak + 6; ++x) meets = meets || near(image.pixel(x, plot.top()), signal);
    EXPECT_TRUE(meets) << "the line reaches the edge";
}

// A level's label moves off the lines that run where it would stand: to the other side of its
// rule, or to the other end; where lines run everywhere beside the rule it stays and covers them.
TEST(SignalPlot, AnnotationsStandClearOfTheLines) {
    using Model = SignalGraphModel;
    const auto across = [](double dBm) { return Model::Line{"Level", {{-120, dBm}, {0, dBm}}, {}}; };
    Model::Display display;
    display.annotations = {{"Weakest at your Mac", -60, true, false, ChartColour::secondary}};
    display.marks = {Model::Rule{"AtMac", false, -60, {}}, across(-57)};
    const QRect bounds(0, 0, 420, SignalPlot::chartHeight);
    const QFont font;
    const QRect plot = SignalPlot::plotArea(bounds, QFontMetrics(font));
    const double rule = plot.top() + (Model::strongest + 60) / (Model::strongest - Model::weakest) * plot.height();

    auto placed = SignalPlot::placeAnnotations(bounds, display, font);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FALSE(placed[0].covers);
    EXPECT_GT(placed[0].box.top(), rule) << "below its rule, clear of the line above it";
    EXPECT_GT(placed[0].box.left(), 200) << "still at the trailing end";

    display.marks.push_back(across(-63));
    placed = SignalPlot::placeAnnotations(bounds, display, font);
    EXPECT_TRUE(placed[0].covers);
    EXPECT_LT(placed[0].box.bottom(), rule) << "its own place, above the rule";
}

TEST(Legend, ShowsTheFixedEntriesAndThoseTheFlagsAdd) {
    Legend legend;
    EXPECT_EQ(visibleLabels(legend),
              (QStringList{"Signal, smoothed", "Each reading", "Lock level", "Watch level", "Warning level"}));
    legend.setFlags({.showsLocked = true, .showsByYou = true});
    EXPECT_EQ(visibleLabels(legend).mid(5), (QStringList{"Locked by Velmorand", "Locked another way"}));
}

class SignalGraphWorld : public LearningWorld {
protected:
    std::unique_ptr<SignalGraph> graph() {
        return std::make_unique<SignalGraph>(SignalGraph::Ports{
            .learning = *learning,
            .clock = world.clock(),
            .loop = world.loop(),
            .sources = [] { return SignalGraphModel::Sources{.settings = Settings::standard()}; },
            .shortTime = [](VelmorandCore::Date) { return std::string("10:41 AM"); },
            .dateTime =
                [this](VelmorandCore::Date at) { return std::to_string(int((at - world.clock().wall()).count())); },
        });
    }
    void file(std::string reason, double secondsAgo) {
        learning->recordLock({.reason = std::move(reason),
                              .at = world.clock().wall() - Seconds(secondsAgo),
                              .settings = Settings::standard(),
                              .smoothed = -80,
                              .raw = -82});
    }
};

TEST_F(SignalGraphWorld, RecentLocksOpenOnTheHeaderToTheNewestTenOldestFirst) {
    launch();
    for (int i = 0; i < 12; ++i) file(i == 0 || i == 5 ? "earlyWarning" : "signalFar", 1200 - i * 100);
    auto shown = graph();
    auto* list = shown->findChild<RecentLocks*>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisibleTo(shown.get()));
    EXPECT_EQ(list->header()->accessibleDescription(), "Collapsed");
    EXPECT_EQ(visibleLabels(*list), QStringList{"Recent locks"});

    list->header()->click();
    EXPECT_EQ(list->header()->accessibleDescription(), "Expanded");
    QStringList when;
    for (const auto& text : visibleLabels(*list)) {
        if (text.startsWith('-')) when << text;
    }
    EXPECT_EQ(when, (QStringList{"-1100", "-1000", "-900", "-800", "-600", "-500", "-400", "-300", "-200", "-100"}));

    list->header()->click();
    ASSERT_TRUE(runQtUntil([&] { return !list->header()->isMoving(); })) << "folded away";
    EXPECT_EQ(visibleLabels(*list), QStringList{"Recent locks"});
}

TEST_F(SignalGraphWorld, OnlyEarlyWarningsShowNoRecentLocksAtAll) {
    launch();
    file("earlyWarning", 20);
    file("earlyWarning", 10);
    auto shown = graph();
    EXPECT_FALSE(shown->findChild<RecentLocks*>()->isVisibleTo(shown.get()));
}

// The chart redraws once a second only while it is shown, and at once when shown again.
TEST_F(SignalGraphWorld, RedrawsEverySecondOnlyWhileShown) {
    launch();
    auto shown = graph();
    auto* plot = shown->findChild<SignalPlot*>();
    const auto read = [this](std::optional<double> smoothed) {
        learning->record({world.clock().uptime(), DebugLogRecord::Kind::rssi, -60, smoothed});
    };
    shown->show();
    EXPECT_EQ(plot->accessibleDescription(), "No reading");
    read(-60);
    world.runFor(Seconds(1));
    EXPECT_EQ(plot->accessibleDescription(), "Reading shown on the graph");

    shown->hide();
    read(std::nullopt);
    world.runFor(Seconds(5));
    EXPECT_EQ(plot->accessibleDescription(), "Reading shown on the graph");
    shown->show();
    EXPECT_EQ(plot->accessibleDescription(), "No reading");
}

// A learned change to the fast-drop rule is drawn on the next loop turn, not a second later.
TEST_F(SignalGraphWorld, RedrawsAtOnceWhenTheFastDropRuleChanges) {
    storeLedger({lockOf(0x1234, "fastDrop", -75, traceFalling(25))});
    launch();
    auto shown = graph();
    auto* plot = shown->findChild<SignalPlot*>();
    shown->show();
    EXPECT_EQ(plot->accessibleDescription(), "No reading");
    learning->record({world.clock().uptime(), DebugLogRecord::Kind::rssi, -60, -60});  // waits for a redraw
    world.runDue();
    EXPECT_EQ(plot->accessibleDescription(), "No reading");

    learning->handleFeedback(0x1234, VelmorandCore::LockVerdict::mistake);  // raises the rule's drop
    world.runDue();
    EXPECT_EQ(plot->accessibleDescription(), "Reading shown on the graph");
}

// The demo's phone walks away at 30 s and comes back at 90 s; the section is drawn after it.
class SignalSectionDemo : public ::testing::Test {
protected:
    SimulatedApp demo;
    DistancePhrase phrase = [](double level) { return "about " + std::to_string(int(-level)) + " ft"; };
};

TEST_F(SignalSectionDemo, ShowsOnlyWhileTheLinkIsConnectedAndDrawsTheLastTwoMinutes) {
    SignalSection section(demo.app(), nullptr);
    MissedLockRow row(demo.app(), nullptr, phrase);
    EXPECT_TRUE(section.isHidden());
    EXPECT_TRUE(row.isHidden());

    demo.runFor(Seconds(110));
    ASSERT_EQ(demo.app().scanner().link().value(), PhoneScanner::Link::connected);
    EXPECT_FALSE(section.isHidden());
    EXPECT_FALSE(row.isHidden());

    for (const auto& [name, palette] :
         {std::pair{QString("light"), QPalette()}, std::pair{QString("dark"), darkPalette()}}) {
        section.setPalette(palette);
        section.setAutoFillBackground(true);
        section.resize(460, section.sizeHint().height());
        section.show();
        demo.runFor(Seconds(1));
        const QImage image = section.grab().toImage();
        EXPECT_TRUE(image.save(screenshotFolder() + "/signal-section-" + name + ".png"));
        EXPECT_FALSE(oneColour(image));
        section.hide();
    }
}

TEST_F(SignalSectionDemo, ReportShowsItsResultUntilDismissed) {
    demo.runFor(Seconds(110));
    MissedLockRow row(demo.app(), nullptr, phrase);
    ASSERT_FALSE(row.reportButton()->isHidden());
    EXPECT_EQ(row.reportButton()->text(), "I walked away and it didn’t lock");
    row.reportButton()->click();
    demo.world().runDue();
    EXPECT_TRUE(row.reportButton()->isHidden());
    EXPECT_FALSE(row.note()->isHidden());
    EXPECT_FALSE(visibleLabels(*row.note()).isEmpty());

    row.note()->dismissButton()->click();
    demo.world().runDue();
    EXPECT_FALSE(row.reportButton()->isHidden());
    EXPECT_TRUE(row.note()->isHidden());
}

}  // namespace
}  // namespace Velmorand::test
