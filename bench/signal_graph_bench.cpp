// The signal chart's once-a-second redraw: the display list built from two minutes of readings
// with level marks, heads-up marks and screen events, then one paint into a 420 x 150 image.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "Velmorand/views/SignalGraphModel.hpp"
#include "Velmorand/views/qt/SignalPlot.hpp"

namespace {

using Velmorand::SignalGraphModel;
using VelmorandCore::Seconds;
using Kind = VelmorandCore::DebugLogRecord::Kind;
using MarkKind = Velmorand::LockLearningHooks::HeadsUpMark::Kind;

constexpr VelmorandCore::Uptime now = VelmorandCore::uptimeAt(10'000);

SignalGraphModel::Inputs twoMinutes() {
    SignalGraphModel::Inputs in;
    in.settings = VelmorandCore::Settings::standard();
    in.idleRule = VelmorandCore::IdleLockRule::standard();
    in.fastDrop = VelmorandCore::FastDropRule::standard();
    in.atMac = -62;
    for (int i = 0; i < 120; ++i) {
        const auto time = now - Seconds(119 - i);
        const double signal = i < 60 ? -55 - (i % 5) : -80 + (i % 7);
        in.signal.push_back(
            {time, Kind::rssi, signal - 1, signal, VelmorandCore::Phase::armed, Seconds(i > 90 ? 20 : 1)});
        in.levels.push_back({.time = time, .lock = -75, .watch = -65, .warn = -70, .adaptive = -72});
    }
    in.headsUpMarks = {{now - Seconds(50), MarkKind::timerStarted}, {now - Seconds(45), MarkKind::sent}};
    in.screenEvents = {{now - Seconds(40), true, true}, {now - Seconds(10), false, false}};
    return in;
}

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "signal_graph_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

void BM_BuildDisplayList(benchmark::State& state) {
    const auto in = twoMinutes();
    for (auto _ : state) benchmark::DoNotOptimize(SignalGraphModel::build(in, now, {}));
}
BENCHMARK(BM_BuildDisplayList);

void BM_BuildAndPaint(benchmark::State& state) {
    application();
    const auto in = twoMinutes();
    QImage image(420, Velmorand::SignalPlot::chartHeight, QImage::Format_ARGB32_Premultiplied);
    const QPalette palette;
    const QFont font;
    for (auto _ : state) {
        image.fill(palette.color(QPalette::Window));
        QPainter painter(&image);
        Velmorand::SignalPlot::paint(painter, image.rect(), SignalGraphModel::build(in, now, {}), palette, font);
    }
}
BENCHMARK(BM_BuildAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
