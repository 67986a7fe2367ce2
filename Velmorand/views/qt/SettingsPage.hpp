#pragma once

#include <functional>

#include "Platform/MainLoop.hpp"
#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/qt/SettingsView.hpp"

namespace Velmorand {

// The settings window's page with every section in its place, on this computer's facts: the
// build's version and pages, the running program's path and the desktop it runs on.
SettingsView* makeSettingsPage(AppModel& model, MainLoop& loop, std::function<void()> quit);

}  // namespace Velmorand
