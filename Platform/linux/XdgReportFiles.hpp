#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "Platform/ReportFiles.hpp"

namespace Velmorand {

// The report folder: $XDG_RUNTIME_DIR/Velmorand, else $XDG_CACHE_HOME/Velmorand/reports, never
// the shared /tmp. It must be a real folder of the user's (a link in its place is not
// followed) and is kept at 0700; each file is written to a fresh name that cannot be planted
// beforehand (0600), then renamed onto its own.
class XdgReportFiles final : public ReportFiles {
public:
    XdgReportFiles();
    // `owner`: whose the folder must be; the process's own user unless a test says otherwise.
    explicit XdgReportFiles(std::string folder, uid_t owner = ::geteuid());

    static std::string standardFolder();
    const std::string& folder() const { return folder_; }

    Result<std::string> write(std::string_view name, std::string_view text) override;
    // Removes the report files and links to them (never what a link points at), and leaves
    // folders alone, whatever their name.
    Failure sweep() override;

private:
    // The folder opened without following a link, once it is known to be the owner's; the
    // caller closes the descriptor.
    Result<int> openFolder(bool create) const;

    std::string folder_;
    uid_t owner_;
};

}  // namespace Velmorand
