#include "Platform/linux/PosixFiles.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

namespace Velmorand::posix {

namespace {

SystemError lastError() { return SystemError::fromErrno(errno); }

// The suffix mkostemp puts after the name: six letters or digits.
constexpr std::size_t temporarySuffix = 6;

std::string temporaryPrefix(std::string_view name) {
    std::string prefix(".");
    prefix.append(name).append(".");
    return prefix;
}

// Opens a regular file; a folder or other thing in its place fails the way reading would. Opened
// without blocking, so a FIFO or device in its place cannot hang the open.
Result<int> openRegular(const std::string& path, int flags, mode_t mode) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) return lastError();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return SystemError::fromErrno(code);
    }
    return fd;
}

// The file a path names once symbolic links are followed; the path itself when it is none. A
// link to a file not there yet names that file.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> target(PATH_MAX + 1);
        const auto length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return path;
        std::string next(target.data(), static_cast<std::size_t>(length));
        if (!next.starts_with('/')) next = path.substr(0, path.rfind('/') + 1) + next;
        path = std::move(next);
    }
    return path;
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
    // Opened without following a link, so the mode can only ever reach a folder of our own.
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.valid()) {
        if (!enforceMode) return std::nullopt;
        struct stat info {};
        if (::fstat(folder.get(), &info) != 0) return lastError();
        if ((info.st_mode & 07777) != mode && ::fchmod(folder.get(), mode) != 0) return lastError();
        return std::nullopt;
    }
    // A link, used as it is when it leads to a folder; or a folder of ours that we may not read,
    // changed by a path that no link can take the place of meanwhile.
    const auto kind = folderKind(path);
    if (!kind) return kind.error();
    if (kind.value() == FolderKind::missing) return SystemError::fromErrno(ENOENT);
    if (kind.value() == FolderKind::folder && enforceMode &&
        ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastError();
    }
    return std::nullopt;
}

Result<FolderKind> folderKind(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return FolderKind::missing;
        return lastError();
    }
    if (S_ISDIR(info.st_mode)) return FolderKind::folder;
    if (!S_ISLNK(info.st_mode)) return SystemError{ENOTDIR, "not a folder"};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return SystemError{ENOENT, "a link that leads nowhere"};
        return lastError();
    }
    if (!S_ISDIR(info.st_mode)) return SystemError{ENOTDIR, "a link to something that is not a folder"};
    return FolderKind::linkToFolder;
}

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

Failure restrictFile(const std::string& path, mode_t mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    // Never through a link, should one take the file's place meanwhile.
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    return std::nullopt;
}

Result<std::string> readFile(const std::string& path, std::optional<std::uint64_t> mostBytes) {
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
        if (mostBytes && bytes.size() > *mostBytes) return SystemError::fromErrno(EFBIG);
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

Failure replaceFile(const std::string& givenFolder, std::string_view givenName, std::string_view bytes, mode_t mode) {
    // Renaming over a link would replace the link: write beside the file it names instead.
    const auto target = followLinks(givenFolder + "/" + std::string(givenName));
    const auto slash = target.rfind('/');
    const auto folder = target.substr(0, slash);
    const auto name = std::string_view(target).substr(slash + 1);
    std::string temporary = folder + "/" + temporaryPrefix(name) + std::string(temporarySuffix, 'X');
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

void removeStaleTemporaries(const std::string& folder, std::span<const std::string_view> names) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    const auto isTemporary = [&](std::string_view file) {
        if (file.size() <= temporarySuffix) return false;
        const auto suffix = file.substr(file.size() - temporarySuffix);
        // mkostemp's letters and digits, read without the process's locale.
        const bool shaped = std::all_of(suffix.begin(), suffix.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        const auto prefix = file.substr(0, file.size() - temporarySuffix);
        return shaped && std::any_of(names.begin(), names.end(),
                                     [&](std::string_view name) { return prefix == temporaryPrefix(name); });
    };
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        if (isTemporary(entry->d_name) && ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

}  // namespace Velmorand::posix
