/*
 * Lists the regular files of the crash folder with their modification dates, reads one by name up
 * to mostBytes, and builds paths inside the folder. The listing and any stored date share
 * fileDate, so the same file yields the same date each time.
 */
#include "Platform/linux/XdgCrashReportFolder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/linux/PosixFiles.hpp"

namespace Velmorand {

std::vector<VelmorandCore::CrashReports::ReportFile> XdgCrashReportFolder::list() const {
    std::vector<VelmorandCore::CrashReports::ReportFile> listing;
    DIR* folder = ::opendir(folder_.c_str());
    // A missing or unreadable folder lists as empty.
    if (!folder) return listing;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat info {};
        // Links are not followed, so a link to a regular file is skipped. The "." and ".." entries
        // are folders and are skipped too.
        if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        listing.push_back({entry->d_name, fileDate(info.st_mtim)});
    }
    ::closedir(folder);
    return listing;
}

std::optional<std::string> XdgCrashReportFolder::read(std::string_view name) const {
    // The read is limited to mostBytes; any failure of readFile gives none.
    auto bytes = posix::readFile(path(name), mostBytes);
    if (!bytes) return std::nullopt;
    return std::move(bytes.value());
}

std::string XdgCrashReportFolder::path(std::string_view name) const { return folder_ + "/" + std::string(name); }

VelmorandCore::Date fileDate(const timespec& time) {
    return VelmorandCore::Date{
        static_cast<double>(time.tv_sec - static_cast<time_t>(VelmorandCore::Date::unixEpochOffset)) +
        static_cast<double>(time.tv_nsec) * 1e-9};
}

}  // namespace Velmorand
