#include "app/LaunchOptions.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/shell/UrlText.hpp"

namespace Velmorand {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

constexpr std::array modelSwitches = {AppModel::noBluetoothArgument, AppModel::crashDirArgument};

}  // namespace

LaunchOptions LaunchOptions::parse(std::span<char* const> argv) {
    LaunchOptions options;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--simulated") {
            options.simulated = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (std::ranges::find(modelSwitches, argument) != modelSwitches.end()) {
            options.arguments.emplace_back(argument);
        } else if (!splitUrl(argument).scheme.empty()) {
            options.urls.emplace_back(argument);
        } else if (!options.refused) {
            options.refused = argument;
        }
    }
    return options;
}

std::string usageText() {
    return "Usage: velmorand [--simulated] [URL...]\n"
           "Locks the screen when you walk away with your phone. One copy runs per login; a later\n"
           "start hands its URLs to it and ends.\n"
           "\n"
           "Options:\n"
           "  --simulated  run on a simulated computer, with a phone that walks away and comes back;\n"
           "               with URLs, hand them to the running simulated copy instead of the app\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "URL commands:\n"
           "  velmorand://settings          open the settings window\n"
           "  velmorand://pause?minutes=N   pause locking for N minutes (1 to 240; &from=NAME names\n"
           "                                the asking app), once \"Let other apps pause Velmorand\" is on\n"
           "  velmorand://resume            end a pause another app started\n"
           "\n"
           "Without a display and without URLs, the simulated copy runs at once in virtual time.\n"
           "\n"
           "Exit status: 0 when done, 1 when the URLs reached no running copy, 2 for an unknown\n"
           "argument.\n";
}

bool hasDisplay() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"); }

}  // namespace Velmorand
