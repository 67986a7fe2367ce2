#pragma once

#include <memory>
#include <string>

#include "Platform/sim/SimCardWindow.hpp"
#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimDesktopSettings.hpp"
#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimNetworkInfo.hpp"
#include "Platform/sim/SimReportFiles.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimUpdater.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/AppModel.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Uuid.hpp"

namespace Velmorand::test {

// The whole app on the simulated computer with every simulated port in reach, for the views.
// A phone paired by an earlier run stands near when `paired`; otherwise none is paired.
struct AppWorld {
    SimWorld world;
    SimCentral central{world};
    SimSessionLock session{world};
    SimCardWindow card{world};
    SimIdleTime idle{world};
    SimKeepAwake keepAwake{world};
    SimNetworkInfo network{world};
    SimMailComposer mail{world};
    SimUrlOpener urls{world};
    SimFileRevealer revealer{world};
    SimDesktopSettings desktopSettings{world};
    SimUpdater updater{world};
    SimReportFiles reportFiles;
    SimClipboard clipboard{world};
    std::shared_ptr<SimPhone> phone;
    std::unique_ptr<VelmorandCore::KeyValueStore> defaults;
    std::unique_ptr<AppModel> app;
    bool reduceMotion = false;  // the desktop's setting, as the app reads it

    explicit AppWorld(bool paired, std::string phoneName = "Ana’s iPhone") {
        network.setComputerName("Desk");
        const auto phoneID = *VelmorandCore::Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");
        if (paired) {
            auto store = world.openKeyValueStore();
            VelmorandCore::setText(*store, "pairedPeripheralID", phoneID.text());
            if (!phoneName.empty()) VelmorandCore::setText(*store, "pairedPeripheralName", phoneName);
            world.runDue();
            SimPhone::Script near;
            near.rssi = -50;
            phone = central.addPhone(phoneID, near);
        }
        defaults = world.openKeyValueStore();
        app = std::make_unique<AppModel>(AppModel::Ports{
            .clock = world.clock(),
            .loop = world.loop(),
            .systemEvents = world.systemEvents(),
            .random = world.random(),
            .defaults = *defaults,
            .loginItem = world.loginItem(),
            .files = world.files(),
            .central = central,
            .rssi = central,
            .session = session,
            .cardWindow = card,
            .idle = idle,
            .keepAwake = keepAwake,
            .network = network,
            .log = world.log(),
            .mail = mail,
            .urls = urls,
            .fileRevealer = revealer,
            .desktopSettings = desktopSettings,
            .reportFiles = reportFiles,
            .clipboard = clipboard,
            .crashReports = nullptr,
            .updater = &updater,
            .reduceMotion = [this] { return reduceMotion; },
            .build = "100",
            .kernelRelease = "6.1.0-18-amd64",
            .version = "0.1.0",
            .locale = "en_US",
            .timeZone = "UTC",
            .arguments = {},
            .windows = {},
        });
        world.runDue();
    }
};

}  // namespace Velmorand::test
