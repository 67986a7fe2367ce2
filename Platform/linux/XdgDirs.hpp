#pragma once

#include <string>

// The user's folders as the XDG base-directory rules give them. A variable that is unset,
// empty or not an absolute path is ignored and the default is used.
namespace Velmorand::xdg {

std::string home();        // $HOME, else the password database
std::string dataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string configHome();  // $XDG_CONFIG_HOME, else ~/.config
std::string cacheHome();   // $XDG_CACHE_HOME, else ~/.cache
std::string stateHome();   // $XDG_STATE_HOME, else ~/.local/state
std::string runtimeDir();  // $XDG_RUNTIME_DIR; empty when there is none (it has no default)

}  // namespace Velmorand::xdg
