/*
 * A scripted updater records each check and marks it running until the test calls `finish`. Found
 * builds, finished cycles and ready builds reach the app's handlers only through posted tasks.
 * Events with no handler set are dropped.
 */
#include "Platform/sim/SimUpdater.hpp"

namespace Velmorand {

void SimUpdater::check(CheckKind kind) {
    world_.record(kind == CheckKind::informationOnly ? "updater: check" : "updater: background check");
    checks_.push_back(kind);
    // A second check replaces the running kind; a single `finish` then clears it.
    running_ = kind;
}

void SimUpdater::find(Item item) {
    world_.loop().post([this, item = std::move(item)] {
        if (events_.updateFound) events_.updateFound(item);
    });
}

void SimUpdater::finish(CheckKind kind, std::optional<Error> error) {
    running_.reset();
    world_.loop().post([this, kind, error = std::move(error)] {
        if (events_.cycleFinished) events_.cycleFinished(kind, error);
    });
}

void SimUpdater::ready(Item item) {
    world_.loop().post([this, item = std::move(item)] {
        if (!events_.readyToInstall) return;
        // The install action captures `this`; each call records and counts one install.
        events_.readyToInstall(item, [this] {
            world_.record("updater: install");
            ++installs_;
        });
    });
}

}  // namespace Velmorand
