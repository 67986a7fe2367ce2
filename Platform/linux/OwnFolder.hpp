#pragma once

#include <string>
#include <string_view>

#include "Platform/Result.hpp"
#include "Platform/SystemLog.hpp"

namespace Velmorand {

// A folder of the app's files as the user may have arranged it. A link to a folder elsewhere (a
// dotfiles repository, a second disk) is used as it is and said once in the log; its target keeps
// the mode the user gave it. Anything else that is no folder is refused, also said once: the
// failure, which the store then gives for every use until the next start.
Failure checkOwnFolder(const std::string& folder, std::string_view what, SystemLog& log);

}  // namespace Velmorand
