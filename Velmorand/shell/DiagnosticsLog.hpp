#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/FileStore.hpp"
#include "Velmorand/link/Diagnostics.hpp"

namespace Velmorand {

// "diagnostics.log" in the app folder: the event log that is always on. Each line is the time
// (ISO-8601, UTC), the event and its fields as " key=value", appended at once so the file is
// complete after every call. Line breaks in the texts become blanks, so no text can forge a
// line. Past `trimAbove` bytes the file is cut back to its last `keptAfterTrim` bytes.
class DiagnosticsLog final : public Diagnostics {
public:
    static constexpr std::string_view fileName = "diagnostics.log";
    static constexpr std::uint64_t trimAbove = 200'000;
    static constexpr std::size_t keptAfterTrim = 100'000;

    // Writes the launch's first line: "launched" with the build number ("?" when there is none)
    // and the kernel's version.
    DiagnosticsLog(const Clock& clock, FileStore& files, std::string_view build, std::string_view kernelRelease);

    void log(std::string_view event, Fields fields = {}) override;

private:
    void trim();

    const Clock& clock_;
    FileStore& files_;
};

// The kernel release as three numbers: "6.1.0-18-amd64" is "6.1.0", "5.15" is "5.15.0"; a number
// that is missing counts as 0.
std::string systemVersion(std::string_view kernelRelease);

}  // namespace Velmorand
