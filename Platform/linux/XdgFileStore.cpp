#include "Platform/linux/XdgFileStore.hpp"

#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"

namespace Velmorand {

namespace {
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
}  // namespace

std::string XdgFileStore::standardFolder() { return xdg::dataHome() + "/Velmorand"; }

XdgFileStore::XdgFileStore() : XdgFileStore(standardFolder()) {}

// The folder holds only our files, so any temporary file left by a write that died is ours.
XdgFileStore::XdgFileStore(std::string folder) : folder_(std::move(folder)) {
    posix::removeStaleTemporaries(folder_, std::nullopt);
}

Failure XdgFileStore::prepare(std::string_view name) const {
    if (!isPlainFileName(name)) return notAPlainName();
    return posix::makeFolder(folder_, folderMode, true);
}

Result<std::uint64_t> XdgFileStore::size(std::string_view name) const {
    if (!isPlainFileName(name)) return notAPlainName();
    return posix::fileSize(pathOf(name));
}

Result<std::string> XdgFileStore::read(std::string_view name) const {
    if (!isPlainFileName(name)) return notAPlainName();
    return posix::readFile(pathOf(name));
}

Failure XdgFileStore::append(std::string_view name, std::string_view bytes) {
    if (auto failure = prepare(name)) return failure;
    return posix::appendFile(pathOf(name), bytes, fileMode);
}

Failure XdgFileStore::replace(std::string_view name, std::string_view bytes) {
    if (auto failure = prepare(name)) return failure;
    return posix::replaceFile(folder_, name, bytes, fileMode);
}

Failure XdgFileStore::remove(std::string_view name) {
    if (!isPlainFileName(name)) return notAPlainName();
    return posix::removeFile(pathOf(name));
}

Failure XdgFileStore::move(std::string_view from, std::string_view to) {
    if (!isPlainFileName(from)) return notAPlainName();
    if (auto failure = prepare(to)) return failure;
    return posix::renameFile(pathOf(from), pathOf(to));
}

}  // namespace Velmorand
