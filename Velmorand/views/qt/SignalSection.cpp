#include "Velmorand/views/qt/SignalSection.hpp"

#include <QVBoxLayout>

#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/views/qt/SignalGraph.hpp"

namespace Velmorand {

SignalSection::SignalSection(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), refresh_(model.ports().loop, [this] { refresh(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    graph_ = new SignalGraph(
        {
            .learning = model.learning(),
            .clock = model.ports().clock,
            .loop = model.ports().loop,
            .sources =
                [&model] {
                    return SignalGraphModel::Sources{
                        .settings = model.learning().effectiveSettings(),
                        .idleRule = model.scanner().monitor().idleLock().value(),
                        .atMac = model.learning().presence().value().lockLevelCeiling(model.ports().clock.wall()),
                    };
                },
            // In the app's locale and zone, as the status line's times are.
            .shortTime = shortTimeFormatter(model.ports().locale, model.ports().timeZone),
            .dateTime = dateTimeFormatter(model.ports().locale, model.ports().timeZone),
            .reduceMotion = model.ports().reduceMotion,
        },
        this);
    column->addWidget(graph_);
    refresh_.watch(model.scanner().link());
    refresh();
}

void SignalSection::refresh() { setVisible(model_.scanner().link().value() == PhoneScanner::Link::connected); }

}  // namespace Velmorand
