/*
 * Classifies the folder path with folderKind and reports the result in the log. A failure to
 * classify is logged and returned, a link to a folder is logged and accepted, and a real or
 * missing folder passes without a log line.
 */
#include "Platform/linux/OwnFolder.hpp"

#include "Platform/linux/PosixFiles.hpp"

namespace Velmorand {

Failure checkOwnFolder(const std::string& folder, std::string_view what, SystemLog& log) {
    const std::string named = std::string(what) + " " + folder;
    const auto kind = posix::folderKind(folder);
    if (!kind) {
        log.info(logSubsystem, "files",
                 "Cannot use the " + named + ": " + kind.error().text +
                     ". Nothing is read from it or written to it until the app starts again.");
        return SystemError{kind.error().code, "the " + named + " cannot be used: " + kind.error().text};
    }
    if (kind.value() == posix::FolderKind::linkToFolder) {
        log.info(logSubsystem, "files",
                 "The " + named + " is a link to a folder: used as it is, its mode left as it is.");
    }
    return std::nullopt;
}

}  // namespace Velmorand
