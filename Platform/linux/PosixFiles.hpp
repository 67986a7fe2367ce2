#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Result.hpp"

// File operations on paths, each giving the system's reason when it fails.
namespace Velmorand::posix {

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // The close itself can report a failed write (on network file systems, for one).
    Failure close();

private:
    int fd_;
};

// Writes every byte, going on after an interrupted write.
Failure writeAll(int fd, std::string_view bytes);

// Creates the folder and any missing parent with `mode`; with `enforceMode` a folder that was
// there already gets that mode too. A symbolic link to a folder is used as it is: nothing is
// ever changed through a link. A link to anything else fails.
Failure makeFolder(const std::string& path, mode_t mode, bool enforceMode);
// What stands where a folder should be; anything that is no folder, nor a link to one, fails
// with the reason in words ("a link that leads nowhere").
enum class FolderKind { missing, folder, linkToFolder };
Result<FolderKind> folderKind(const std::string& path);
bool isSymbolicLink(const std::string& path);
// Gives a regular file `mode`; a link, or anything else in its place, is left as it is.
Failure restrictFile(const std::string& path, mode_t mode);
// The bytes of a regular file. Anything else fails at once (a FIFO never hangs the read), and
// so does a file longer than `mostBytes` (EFBIG).
Result<std::string> readFile(const std::string& path, std::optional<std::uint64_t> mostBytes = std::nullopt);
Result<std::uint64_t> fileSize(const std::string& path);
Failure appendFile(const std::string& path, std::string_view bytes, mode_t mode);
// Writes a temporary file beside the target, flushes it to disk and renames it over the
// target, so a crash leaves the old bytes or the new ones. A target that is a symbolic link is
// written through to the file it names. The folder must exist.
Failure replaceFile(const std::string& folder, std::string_view name, std::string_view bytes, mode_t mode);
Failure removeFile(const std::string& path);
Failure renameFile(const std::string& from, const std::string& to);
// Fails with EEXIST when `to` is taken.
Failure renameWithoutReplacing(const std::string& from, const std::string& to);
bool exists(const std::string& path);
// Removes the temporary files that `replaceFile` leaves when the process dies mid-write, of
// these names only: a folder may hold other programs' files of the same shape.
void removeStaleTemporaries(const std::string& folder, std::span<const std::string_view> names);

}  // namespace Velmorand::posix
