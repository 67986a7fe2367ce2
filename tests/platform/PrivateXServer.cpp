/*
 * Starts an Xvfb server of the test's own and reads the display number it picks from a pipe,
 * recording in unavailable_ why it could not start. The destructor stops the process if it started
 * and removes the temporary folder.
 */
#include "platform/PrivateXServer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/TestProcess.hpp"

extern char** environ;

namespace Velmorand::test {

PrivateXServer::PrivateXServer() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) {
        unavailable_ = "Xvfb is not installed (scripts/install-deps installs it)";
        return;
    }
    folder_ = makeTemporaryFolder("velmorand-x");
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        unavailable_ = "no pipe for the display number";
        return;
    }
    std::vector<std::string> environment;
    // The server gets our whole environment, unchanged.
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    // -displayfd picks a free display and writes its number once the server listens.
    auto started = spawnProcess({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"},
                                environment, pipeFds[1], folder_ + "/xvfb.log");
    ::close(pipeFds[1]);
    if (!started) {
        ::close(pipeFds[0]);
        unavailable_ = "Xvfb did not start";
        return;
    }
    pid_ = *started;
    // Waits up to twenty seconds for the number, written once the server listens.
    const auto number = readLine(pipeFds[0], std::chrono::seconds(20));
    ::close(pipeFds[0]);
    if (!number) {
        unavailable_ = "Xvfb gave no display: " + logTail(folder_ + "/xvfb.log");
        return;
    }
    // A number such as 99 becomes the display ":99".
    display_ = ":" + *number;
}

PrivateXServer::~PrivateXServer() {
    if (pid_ > 0) stopProcess(pid_);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace Velmorand::test
