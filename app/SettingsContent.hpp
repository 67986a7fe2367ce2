#pragma once

#include <QWidget>

#include "Platform/MainLoop.hpp"
#include "Velmorand/shell/AppModel.hpp"

namespace Velmorand {

// What the settings window shows until the settings form comes: the phone's status line.
QWidget* makeSettingsContent(AppModel& model, MainLoop& loop);

}  // namespace Velmorand
