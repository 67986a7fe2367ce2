#pragma once

#include <cstdint>
#include <string_view>

#include "Platform/FileStore.hpp"
#include "Velmorand/link/AppLogs.hpp"

namespace Velmorand {

// "debug-log.csv" in the app folder: the record header, then one line per call, appended at
// once so the file is complete after every line. At `rotateAt` bytes the file becomes
// "debug-log.1.csv", so at most two files of about 5 MB exist. Every file error drops the line.
class DebugLogFile final : public DebugLogWriter {
public:
    static constexpr std::string_view fileName = "debug-log.csv";
    static constexpr std::string_view previousFileName = "debug-log.1.csv";
    static constexpr std::uint64_t rotateAt = 5'000'000;

    explicit DebugLogFile(FileStore& files);

    void write(std::string_view line) override;
    // A free-text line, which the record reader skips: "# " and the text on one line.
    void note(std::string_view text);

private:
    FileStore& files_;
};

}  // namespace Velmorand
