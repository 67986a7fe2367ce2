#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Velmorand::test {

// A private temporary home for the Linux backends: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
// point into it while it lives, and it is removed with everything in it afterwards.
class LinuxTestHome {
public:
    LinuxTestHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velmorand-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        root_ = ::mkdtemp(buffer.data());
        for (const auto& [name, folder] : {std::pair{"HOME", "/home"}, std::pair{"XDG_CONFIG_HOME", "/config"},
                                           std::pair{"XDG_DATA_HOME", "/data"}}) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            ::setenv(name, (root_ + folder).c_str(), 1);
        }
        std::filesystem::create_directories(root_ + "/home");
    }
    LinuxTestHome(const LinuxTestHome&) = delete;
    LinuxTestHome& operator=(const LinuxTestHome&) = delete;
    ~LinuxTestHome() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::string& root() const { return root_; }
    // A folder in place of whatever was there: a fault that not even root can write through.
    void makeFolder(const std::string& path) const {
        std::filesystem::remove(path);
        std::filesystem::create_directories(path);
    }
    void removeFolder(const std::string& path) const { std::filesystem::remove_all(path); }

private:
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A file's bytes; empty when it cannot be read.
inline std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mode bits of what the path names once links are followed; 0 when there is nothing.
inline mode_t modeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Writes a file, making its folder first.
inline void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace Velmorand::test
