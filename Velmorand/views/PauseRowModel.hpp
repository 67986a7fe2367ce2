#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Clock.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "VelmorandCore/link/PauseCopy.hpp"

namespace Velmorand {

// The pause row of Settings: a menu of pause lengths while locking runs, else until when it
// is paused with a Resume button, whoever paused it.
class PauseRowModel {
public:
    struct Face {
        bool paused = false;
        std::string title;   // beside the menu
        std::string prompt;  // the menu's own title
        std::array<VelmorandCore::PauseCopy::MenuItem, 4> items{};
        std::string caption;  // while paused
        std::string resume;
        bool operator==(const Face&) const = default;
    };

    // All of it outlives the model.
    struct Sources {
        LockCoordinator& lock;
        const Clock& clock;
        StatusTimeFormatter endTimeText;            // a short time of day, no date
        std::function<std::string()> computerName;  // empty when the computer has none
    };

    explicit PauseRowModel(Sources sources) : sources_(std::move(sources)) {}

    Face face() const;
    // A menu item: a pause from this computer, with no end time for none.
    void choose(std::optional<std::int64_t> minutes);
    void resume();
    void watch(ViewRefresh& refresh) const { refresh.watch(sources_.lock.pause()); }

private:
    Sources sources_;
};

}  // namespace Velmorand
