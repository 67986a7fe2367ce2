#pragma once

#include <string>

#include "Platform/FileStore.hpp"

namespace Velmorand {

// The app's folder, $XDG_DATA_HOME/Velmorand: private to the user (0700, files 0600), created
// when something is first written.
class XdgFileStore final : public FileStore {
public:
    XdgFileStore();
    explicit XdgFileStore(std::string folder);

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
    Failure prepare(std::string_view name) const;

    std::string folder_;
};

}  // namespace Velmorand
