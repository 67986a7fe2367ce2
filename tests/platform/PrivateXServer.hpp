#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace Velmorand::test {

// An X server of the test's own (Xvfb), on a free display number; stopped by process id.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Why it could not start (Xvfb not installed); none when it runs.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    // The display name, such as ":99".
    const std::string& display() const { return display_; }

private:
    std::optional<std::string> unavailable_;
    std::string folder_;
    std::string display_;
    pid_t pid_ = -1;
};

}  // namespace Velmorand::test
