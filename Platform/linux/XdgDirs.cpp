/*
 * Resolves the user's home and the XDG base folders. An absolute environment variable is used as
 * it stands, and anything else falls back: home to the password database and then "/", and the
 * base folders to fixed subfolders of home. The runtime folder has no fallback.
 */
#include "Platform/linux/XdgDirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "Platform/linux/Environment.hpp"

namespace Velmorand::xdg {

namespace {

// Empty unless the variable holds an absolute path.
std::string absoluteVariable(const char* name) {
    auto value = environmentVariable(name);
    // A relative value such as "tmp/home" counts as unset.
    return value.starts_with('/') ? value : std::string();
}

}  // namespace

std::string home() {
    if (auto value = absoluteVariable("HOME"); !value.empty()) return value;
    passwd entry{};
    passwd* found = nullptr;
    // If the entry does not fit in this buffer, getpwuid_r fails and home falls back to "/".
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    // Reached when the database has no absolute home for this user.
    return "/";
}

std::string dataHome() {
    if (auto value = absoluteVariable("XDG_DATA_HOME"); !value.empty()) return value;
    // With HOME=/home/u and no XDG_DATA_HOME, this gives /home/u/.local/share.
    return home() + "/.local/share";
}

std::string configHome() {
    if (auto value = absoluteVariable("XDG_CONFIG_HOME"); !value.empty()) return value;
    return home() + "/.config";
}

std::string cacheHome() {
    if (auto value = absoluteVariable("XDG_CACHE_HOME"); !value.empty()) return value;
    return home() + "/.cache";
}

std::string stateHome() {
    if (auto value = absoluteVariable("XDG_STATE_HOME"); !value.empty()) return value;
    return home() + "/.local/state";
}

// Empty when the variable is unset or relative; callers must handle that.
std::string runtimeDir() { return absoluteVariable("XDG_RUNTIME_DIR"); }

}  // namespace Velmorand::xdg
