/*
 * Keeps the app's files in one folder, each reached as folder/name from a plain file name. The
 * constructor checks the folder once through checkOwnFolder: a refusal is stored and returned by
 * every later call for the whole run, and otherwise the stale temporaries of ownFiles are removed.
 * size, read and remove only check the name, while append, replace and move first create the
 * folder at 0700 through prepare.
 */
#include "Platform/linux/XdgFileStore.hpp"

#include "Platform/linux/OwnFolder.hpp"
#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"

namespace Velmorand {

namespace {
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
}  // namespace

std::string XdgFileStore::standardFolder() { return xdg::dataHome() + "/Velmorand"; }

XdgFileStore::XdgFileStore(SystemLog& log, std::span<const std::string_view> ownFiles)
    : XdgFileStore(standardFolder(), log, ownFiles) {}

XdgFileStore::XdgFileStore(std::string folder, SystemLog& log, std::span<const std::string_view> ownFiles)
    : folder_(std::move(folder)), refused_(checkOwnFolder(folder_, "app folder", log)) {
    if (!refused_) posix::removeStaleTemporaries(folder_, ownFiles);
}

Failure XdgFileStore::check(std::string_view name) const {
    if (refused_) return refused_;
    // A name failing isPlainFileName is turned away before any path is built from it.
    if (!isPlainFileName(name)) return notAPlainName();
    return std::nullopt;
}

Failure XdgFileStore::prepare(std::string_view name) const {
    if (auto failure = check(name)) return failure;
    // The final argument is passed as true here, whereas XdgReportFiles passes false for a parent
    // folder.
    return posix::makeFolder(folder_, folderMode, true);
}

Result<std::uint64_t> XdgFileStore::size(std::string_view name) const {
    if (auto failure = check(name)) return *failure;
    return posix::fileSize(pathOf(name));
}

Result<std::string> XdgFileStore::read(std::string_view name) const {
    if (auto failure = check(name)) return *failure;
    return posix::readFile(pathOf(name));
}

Failure XdgFileStore::append(std::string_view name, std::string_view bytes) {
    if (auto failure = prepare(name)) return failure;
    return posix::appendFile(pathOf(name), bytes, fileMode);
}

Failure XdgFileStore::replace(std::string_view name, std::string_view bytes) {
    if (auto failure = prepare(name)) return failure;
    // The folder and name go separately rather than as one path, unlike append.
    return posix::replaceFile(folder_, name, bytes, fileMode);
}

Failure XdgFileStore::remove(std::string_view name) {
    if (auto failure = check(name)) return failure;
    return posix::removeFile(pathOf(name));
}

Failure XdgFileStore::move(std::string_view from, std::string_view to) {
    if (auto failure = check(from)) return failure;
    // Only the target goes through prepare, so the folder is created for it; the source only needs
    // a valid name.
    if (auto failure = prepare(to)) return failure;
    return posix::renameFile(pathOf(from), pathOf(to));
}

}  // namespace Velmorand
