#include "Platform/linux/XdgDirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Velmorand::xdg {

namespace {

const char* absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

}  // namespace

std::string home() {
    if (const char* value = absoluteVariable("HOME")) return value;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

std::string dataHome() {
    if (const char* value = absoluteVariable("XDG_DATA_HOME")) return value;
    return home() + "/.local/share";
}

std::string configHome() {
    if (const char* value = absoluteVariable("XDG_CONFIG_HOME")) return value;
    return home() + "/.config";
}

std::string cacheHome() {
    if (const char* value = absoluteVariable("XDG_CACHE_HOME")) return value;
    return home() + "/.cache";
}

std::string runtimeDir() {
    const char* value = absoluteVariable("XDG_RUNTIME_DIR");
    return value ? value : "";
}

}  // namespace Velmorand::xdg
