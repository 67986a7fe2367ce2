#pragma once

#include <string>

#include "Platform/Result.hpp"

namespace Velmorand {

// What each crash report's header says of the app.
struct CrashReportHeader {
    std::string appVersion;
    std::string build;
};

// Writes a crash report when the app dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT, then
// lets the signal end the process as it would have. Everything the report needs besides the
// time, the signal and the stack is prepared here, since a crashed process may only make
// async-signal-safe calls. Install it once, early, on the main thread.
Failure installCrashHandler(const std::string& folder, const CrashReportHeader& header);

// $XDG_STATE_HOME/Velmorand/crashes
std::string standardCrashFolder();

}  // namespace Velmorand
