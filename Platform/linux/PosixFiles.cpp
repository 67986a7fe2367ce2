#include "Platform/linux/PosixFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace Velmorand::posix {

namespace {

SystemError lastError() { return SystemError::fromErrno(errno); }

// Opens a regular file; a folder or other thing in its place fails the way reading would.
Result<int> openRegular(const std::string& path, int flags, mode_t mode) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) return lastError();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return SystemError::fromErrno(code);
    }
    return fd;
}

}  // namespace

Failure Descriptor::close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return lastError();
    return std::nullopt;
}

Failure writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

Failure makeFolder(const std::string& path, mode_t mode, bool enforceMode) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const auto part = path.substr(0, end);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return lastError();
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return lastError();
    if (!S_ISDIR(info.st_mode)) return SystemError::fromErrno(ENOTDIR);
    if (enforceMode && (info.st_mode & 07777) != mode && ::chmod(path.c_str(), mode) != 0) return lastError();
    return std::nullopt;
}

Result<std::string> readFile(const std::string& path) {
    const auto opened = openRegular(path, O_RDONLY, 0);
    if (!opened) return opened.error();
    Descriptor fd(opened.value());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const auto count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

Result<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return SystemError::fromErrno(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    return static_cast<std::uint64_t>(info.st_size);
}

Failure appendFile(const std::string& path, std::string_view bytes, mode_t mode) {
    const auto opened = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, mode);
    if (!opened) return opened.error();
    Descriptor fd(opened.value());
    if (::fchmod(fd.get(), mode) != 0) return lastError();
    if (auto failure = writeAll(fd.get(), bytes)) return failure;
    return fd.close();
}

Failure replaceFile(const std::string& folder, std::string_view name, std::string_view bytes, mode_t mode) {
    std::string temporary = folder + "/." + std::string(name) + ".XXXXXX";
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid()) return lastError();
    temporary.assign(pattern.data());
    auto failure = writeAll(fd.get(), bytes);
    if (!failure && ::fchmod(fd.get(), mode) != 0) failure = lastError();
    if (!failure && ::fsync(fd.get()) != 0) failure = lastError();
    if (!failure) failure = fd.close();
    if (!failure && ::rename(temporary.c_str(), (folder + "/" + std::string(name)).c_str()) != 0) failure = lastError();
    if (failure) {
        ::unlink(temporary.c_str());
        return failure;
    }
    // The rename itself reaches the disk only with the folder.
    Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid()) ::fsync(folderFd.get());
    return std::nullopt;
}

Failure removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return lastError();
    return std::nullopt;
}

Failure renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    return std::nullopt;
}

Failure renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return lastError();
    return std::nullopt;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace Velmorand::posix
