#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Result.hpp"

namespace Velmorand {

// The app's own folder of files (logs, journals, reports). Names are plain file names; "",
// ".", "..", and names with "/" or a NUL are refused. A failure gives the system's reason.
class FileStore {
public:
    virtual ~FileStore() = default;
    virtual Result<std::uint64_t> size(std::string_view name) const = 0;
    virtual Result<std::string> read(std::string_view name) const = 0;
    // Creates the file when it is missing.
    virtual Failure append(std::string_view name, std::string_view bytes) = 0;
    // Atomic: a reader sees the old bytes or the new ones, never a mix or a short file.
    virtual Failure replace(std::string_view name, std::string_view bytes) = 0;
    virtual Failure remove(std::string_view name) = 0;
    // Replaces a file already called `to`.
    virtual Failure move(std::string_view from, std::string_view to) = 0;
};

bool isPlainFileName(std::string_view name);
// The failure every store gives for a name that is not plain.
SystemError notAPlainName();

}  // namespace Velmorand
