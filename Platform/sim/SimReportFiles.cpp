/*
 * Keeps the report folder as a map of names to texts. A test-set failure stops both writing and
 * sweeping until it is cleared, and a write returns the file's path under `folder`.
 */
#include "Platform/sim/SimReportFiles.hpp"

#include "Platform/FileStore.hpp"
#include "VelmorandCore/reports/ProblemReport.hpp"

namespace Velmorand {

Result<std::string> SimReportFiles::write(std::string_view name, std::string_view text) {
    // The name check comes before the injected failure, so a bad name gives `notAPlainName` even
    // while failing; a write to an existing name replaces its text.
    if (!isPlainFileName(name)) return notAPlainName();
    if (failure_) return *failure_;
    files_[std::string(name)] = std::string(text);
    return std::string(folder) + "/" + std::string(name);
}

Failure SimReportFiles::sweep() {
    if (failure_) return failure_;
    // Only names that begin with the problem-report prefix go, so files planted under other names
    // survive a sweep.
    std::erase_if(
        files_, [](const auto& file) { return file.first.starts_with(VelmorandCore::ProblemReport::fileNamePrefix); });
    return std::nullopt;
}

}  // namespace Velmorand
