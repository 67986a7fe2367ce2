#pragma once

#include <cstdlib>
#include <string>

namespace Velmorand {

// A variable of the process's environment; empty when it is not set.
inline std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace Velmorand
