#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Velmorand::test {

// Starts a program without a shell: its standard output to `outputFd` (or, when negative, to the
// log with its standard error), its standard error appended to `errorLog`.
std::optional<pid_t> spawnProcess(std::vector<std::string> command, std::vector<std::string> environment, int outputFd,
                                  const std::string& errorLog);
// Whether the child has ended (and reaps it, giving its wait status); true for one reaped before,
// so its number, free for another process now, is never signalled.
bool processExited(pid_t pid, int* status = nullptr);
// SIGTERM, SIGKILL when it lingers, and reaps it.
void stopProcess(pid_t pid);
// One line from a pipe, without its line feed; none when none came within `limit`.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds limit);
// The end of a log, for a failure's message.
std::string logTail(const std::string& path);
// A new private folder under $TMPDIR or /tmp.
std::string makeTemporaryFolder(const std::string& prefix);

}  // namespace Velmorand::test
