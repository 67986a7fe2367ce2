#include "Platform/linux/DesktopMotion.hpp"

#include "Platform/linux/Environment.hpp"
#include "Platform/linux/GSettingsReader.hpp"
#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

// A settings file is small; a larger one is not the desktop's.
constexpr std::uint64_t mostKdeglobalsBytes = 1'000'000;

// The name of an entry without KConfig's flags ("Key[$i]"); a localised entry ("Key[de]")
// keeps its brackets and so matches no plain name.
std::string_view entryName(std::string_view key) {
    if (const auto flags = key.find("[$"); flags != std::string_view::npos && key.ends_with(']')) {
        key = key.substr(0, flags);
    }
    return VelmorandCore::trimBlanks(key);
}

}  // namespace

DesktopMotionPlaces standardMotionPlaces() {
    DesktopMotionPlaces places{.configFolders = {xdg::configHome()}};
    std::string dirs = environmentVariable("XDG_CONFIG_DIRS");
    if (dirs.empty()) dirs = "/etc/xdg";
    std::string_view rest = dirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto folder = rest.substr(0, colon);
        // Relative entries are ignored, as the base-directory rules say.
        if (folder.starts_with('/')) places.configFolders.emplace_back(folder);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return places;
}

std::optional<double> kdeAnimationFactor(std::string_view kdeglobals) {
    std::optional<double> factor;
    bool inKdeGroup = false;
    while (!kdeglobals.empty()) {
        const auto end = kdeglobals.find('\n');
        auto line = VelmorandCore::trimBlanks(kdeglobals.substr(0, end));
        kdeglobals = end == std::string_view::npos ? std::string_view() : kdeglobals.substr(end + 1);
        if (line.ends_with('\r')) line = VelmorandCore::trimBlanks(line.substr(0, line.size() - 1));
        if (line.starts_with('[')) {
            inKdeGroup = line == "[KDE]" || line.starts_with("[KDE][$");
            continue;
        }
        const auto equals = line.find('=');
        if (!inKdeGroup || equals == std::string_view::npos) continue;
        if (entryName(line.substr(0, equals)) != "AnimationDurationFactor") continue;
        // A later entry of the same file wins, as in KDE's own reading.
        factor = VelmorandCore::parseDouble(VelmorandCore::trimBlanks(line.substr(equals + 1)));
    }
    return factor;
}

bool desktopReducesMotion(const DesktopMotionPlaces& places) {
    const GSettingsReader gnome(places.schemaFolder, "org.gnome.desktop.interface");
    if (gnome.boolean("enable-animations") == false) return true;
    // The user's own file first; the first file that sets the factor decides.
    for (const auto& folder : places.configFolders) {
        const auto text = posix::readFile(folder + "/kdeglobals", mostKdeglobalsBytes);
        if (!text) continue;
        if (const auto factor = kdeAnimationFactor(text.value())) return *factor == 0;
    }
    return false;
}

}  // namespace Velmorand
