#pragma once

#include <map>
#include <string>
#include <string_view>

#include "Platform/ReportFiles.hpp"

namespace Velmorand {

// The report folder in memory, under a made-up path.
class SimReportFiles final : public ReportFiles {
public:
    static constexpr std::string_view folder = "/sim/reports";

    Result<std::string> write(std::string_view name, std::string_view text) override;
    Failure sweep() override;

    // What the folder holds, by name.
    const std::map<std::string, std::string, std::less<>>& files() const { return files_; }
    // Puts a file there as something other than the app would.
    void plant(std::string name, std::string text) { files_[std::move(name)] = std::move(text); }
    // Every operation fails with this until it is cleared.
    void fail(Failure failure) { failure_ = std::move(failure); }

private:
    std::map<std::string, std::string, std::less<>> files_;
    Failure failure_;
};

}  // namespace Velmorand
