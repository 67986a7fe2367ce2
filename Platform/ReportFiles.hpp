#pragma once

#include <string>
#include <string_view>

#include "Platform/Result.hpp"

namespace Velmorand {

// Where a problem report's file waits for the mail draft: a folder that no other user can
// read, replace or plant files in. Names are plain file names, as FileStore's.
class ReportFiles {
public:
    virtual ~ReportFiles() = default;
    // Writes the text under `name` in one step, replacing a file of that name, and gives the
    // file's path for the mail draft.
    virtual Result<std::string> write(std::string_view name, std::string_view text) = 0;
    // Removes what earlier runs left: the folder's report files ("velmorand-report-*"), nothing
    // else. A missing folder is no failure.
    virtual Failure sweep() = 0;
};

}  // namespace Velmorand
