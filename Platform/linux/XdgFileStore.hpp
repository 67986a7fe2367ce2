#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Platform/FileStore.hpp"
#include "Platform/SystemLog.hpp"

namespace Velmorand {

// The app's folder, $XDG_DATA_HOME/Velmorand: private to the user (0700, files 0600), created
// when something is first written. A link to a folder is used as it is, and anything else in
// its place refused for the run (see checkOwnFolder). `ownFiles` are the files the app replaces
// whole: the temporary files of a write of theirs that died are removed at start, and nothing else.
class XdgFileStore final : public FileStore {
public:
    XdgFileStore(SystemLog& log, std::span<const std::string_view> ownFiles);
    XdgFileStore(std::string folder, SystemLog& log, std::span<const std::string_view> ownFiles);

    static std::string standardFolder();
    const std::string& folder() const { return folder_; }

    Result<std::uint64_t> size(std::string_view name) const override;
    Result<std::string> read(std::string_view name) const override;
    Failure append(std::string_view name, std::string_view bytes) override;
    Failure replace(std::string_view name, std::string_view bytes) override;
    Failure remove(std::string_view name) override;
    Failure move(std::string_view from, std::string_view to) override;

private:
    std::string pathOf(std::string_view name) const { return folder_ + "/" + std::string(name); }
    // Why `name` cannot be used here, if it cannot.
    Failure check(std::string_view name) const;
    Failure prepare(std::string_view name) const;

    std::string folder_;
    Failure refused_;
};

}  // namespace Velmorand
