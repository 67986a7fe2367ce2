#pragma once

#include <time.h>

#include <string>

#include "Platform/CrashReportFolder.hpp"

namespace Velmorand {

// The crash handler's folder on disk (standardCrashFolder()). Only regular files list, with
// their modification times to the nanosecond.
class XdgCrashReportFolder final : public CrashReportFolder {
public:
    explicit XdgCrashReportFolder(std::string folder) : folder_(std::move(folder)) {}

    std::vector<VelmorandCore::CrashReports::ReportFile> list() const override;
    std::optional<std::string> read(std::string_view name) const override;
    std::string path(std::string_view name) const override;

private:
    std::string folder_;
};

// A file time as a date. The one conversion the listing uses, so a date stored from a listed
// file compares equal to the file's when it is listed again.
VelmorandCore::Date fileDate(const timespec& time);

}  // namespace Velmorand
