#include "Platform/linux/XdgReportFiles.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "Platform/FileStore.hpp"
#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"
#include "VelmorandCore/reports/ProblemReport.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
// Fresh names are 64 random bits; a clash even once means something is wrong.
constexpr int nameTries = 4;

SystemError lastError() { return SystemError::fromErrno(errno); }

// "velmorand-report-<16 hex digits>.tmp": unpredictable, and still swept if a run dies before
// the rename.
Result<std::string> temporaryName() {
    std::array<std::uint8_t, 8> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return lastError();
    return std::string(VelmorandCore::ProblemReport::fileNamePrefix) + VelmorandCore::hexText(bytes) + ".tmp";
}

// A new file that nothing was in place of: no link is followed and no file reused.
Result<int> createFresh(int folder, std::string& name) {
    for (int tries = 0; tries < nameTries; ++tries) {
        auto fresh = temporaryName();
        if (!fresh) return fresh.error();
        const int fd =
            ::openat(folder, fresh.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
        if (fd >= 0) {
            name = fresh.value();
            return fd;
        }
        if (errno != EEXIST) return lastError();
    }
    return SystemError::fromErrno(EEXIST);
}

}  // namespace

std::string XdgReportFiles::standardFolder() {
    const std::string runtime = xdg::runtimeDir();
    return runtime.empty() ? xdg::cacheHome() + "/Velmorand/reports" : runtime + "/Velmorand";
}

XdgReportFiles::XdgReportFiles() : XdgReportFiles(standardFolder()) {}

XdgReportFiles::XdgReportFiles(std::string folder, uid_t owner) : folder_(std::move(folder)), owner_(owner) {}

Result<int> XdgReportFiles::openFolder(bool create) const {
    if (create) {
        // The folders above are the user's own ($XDG_RUNTIME_DIR, ~/.cache); only ours is checked.
        const auto parent = folder_.substr(0, folder_.rfind('/'));
        if (!parent.empty()) {
            if (auto failure = posix::makeFolder(parent, folderMode, false)) return *failure;
        }
        if (::mkdir(folder_.c_str(), folderMode) != 0 && errno != EEXIST) return lastError();
    }
    // O_NOFOLLOW: a link planted as the folder fails here instead of leading elsewhere.
    posix::Descriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return lastError();
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) return lastError();
    if (info.st_uid != owner_) return SystemError::fromErrno(EPERM);
    if ((info.st_mode & 07777) != folderMode && ::fchmod(folder.get(), folderMode) != 0) return lastError();
    return folder.release();
}

Result<std::string> XdgReportFiles::write(std::string_view name, std::string_view text) {
    if (!isPlainFileName(name)) return notAPlainName();
    const auto opened = openFolder(true);
    if (!opened) return opened.error();
    const posix::Descriptor folder(opened.value());

    std::string temporary;
    const auto created = createFresh(folder.get(), temporary);
    if (!created) return created.error();
    posix::Descriptor file(created.value());
    auto failure = posix::writeAll(file.get(), text);
    // The mode given at creation passes through the umask; the file is to be exactly 0600.
    if (!failure && ::fchmod(file.get(), fileMode) != 0) failure = lastError();
    if (!failure) failure = file.close();
    // rename replaces whatever has the name, a link too, without following it.
    if (!failure && ::renameat(folder.get(), temporary.c_str(), folder.get(), std::string(name).c_str()) != 0) {
        failure = lastError();
    }
    if (failure) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return *failure;
    }
    return folder_ + "/" + std::string(name);
}

Failure XdgReportFiles::sweep() {
    const auto opened = openFolder(false);
    if (!opened) return opened.error().isMissing() ? std::nullopt : Failure(opened.error());
    DIR* listing = ::fdopendir(opened.value());
    if (!listing) {
        ::close(opened.value());
        return lastError();
    }
    std::vector<std::string> reports;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.starts_with(VelmorandCore::ProblemReport::fileNamePrefix)) reports.emplace_back(entryName);
    }
    // Without AT_REMOVEDIR a folder stays: nothing is entered or emptied.
    for (const auto& report : reports) ::unlinkat(::dirfd(listing), report.c_str(), 0);
    ::closedir(listing);
    return std::nullopt;
}

}  // namespace Velmorand
