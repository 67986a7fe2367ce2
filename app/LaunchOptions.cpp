#include "app/LaunchOptions.hpp"

#include <cstdlib>
#include <string_view>

namespace Velmorand {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

LaunchOptions LaunchOptions::parse(std::span<char* const> argv) {
    LaunchOptions options;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--simulated") {
            options.simulated = true;
        } else if (argument.find(':') != std::string_view::npos && !argument.starts_with('-')) {
            options.urls.emplace_back(argument);
        } else {
            options.arguments.emplace_back(argument);
        }
    }
    return options;
}

bool hasDisplay() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"); }

}  // namespace Velmorand
