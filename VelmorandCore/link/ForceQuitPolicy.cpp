#include "VelmorandCore/link/ForceQuitPolicy.hpp"

namespace VelmorandCore {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

std::optional<Heartbeat> ForceQuitPolicy::Event::heartbeatValue() const {
    if (const auto* heartbeat = std::get_if<Heartbeat>(&value_)) return *heartbeat;
    return std::nullopt;
}

ForceQuitPolicy::Plan ForceQuitPolicy::plan(const Event& event) {
    const bool wasArmable = canArm();
    std::visit(Overloaded{
                   [&](Heartbeat heartbeat) {
                       if (heartbeat == Heartbeat::standingDown) isMacPresent = false;
                       if (heartbeat == Heartbeat::alive || heartbeat == Heartbeat::macLocked) isMacPresent = true;
                   },
                   [&](Event::PauseChanged change) { isPaused = change.isPaused; },
                   [&](Event::BluetoothChanged change) {
                       isBluetoothOn = change.isOn;
                       if (!change.isOn) isMacPresent = false;
                   },
                   [&](Event::PermissionChanged change) { isPermitted = change.isGranted; },
                   [](Event::AppBecameActive) {},
                   [&](Event::MacDisconnected) { isMacPresent = false; },
               },
               event.value());
    const bool armable = canArm();
    const bool opened = std::holds_alternative<Event::AppBecameActive>(event.value());
    return Plan{armable ? std::optional(graceInterval) : std::nullopt, opened || (armable && !wasArmable)};
}

}  // namespace VelmorandCore
