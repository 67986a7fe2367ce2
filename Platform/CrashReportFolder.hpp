#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/reports/CrashReports.hpp"

namespace Velmorand {

// The folder the crash handler leaves its reports in, read at a later launch. Every call is
// safe off the main thread, since the crash reporter scans in the background.
class CrashReportFolder {
public:
    // A larger file is no report of ours, and reading it would only cost memory.
    static constexpr std::uint64_t mostBytes = 4 * 1024 * 1024;

    virtual ~CrashReportFolder() = default;
    // Each entry with its modification date, in the folder's own order; an entry without a
    // readable date is left out, and a folder that cannot be listed has none.
    virtual std::vector<VelmorandCore::CrashReports::ReportFile> list() const = 0;
    // The file's bytes; nothing when it cannot be read or holds more than `mostBytes`.
    virtual std::optional<std::string> read(std::string_view name) const = 0;
    // Where the file lies, for a mail attachment or a file manager.
    virtual std::string path(std::string_view name) const = 0;
};

}  // namespace Velmorand
