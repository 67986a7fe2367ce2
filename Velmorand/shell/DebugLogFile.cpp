#include "Velmorand/shell/DebugLogFile.hpp"

#include <string>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

DebugLogFile::DebugLogFile(FileStore& files) : files_(files) {}

void DebugLogFile::write(std::string_view line) {
    bool missing = false;
    if (const auto size = files_.size(fileName); !size) {
        missing = size.error().isMissing();
    } else if (size.value() >= rotateAt) {
        // A failed move leaves the file growing; the next line tries again.
        missing = !files_.move(fileName, previousFileName);
    }
    // Only a new file gets the header: a file that cannot be read may still hold one.
    std::string bytes;
    if (missing) {
        bytes = VelmorandCore::DebugLogRecord::header;
        bytes += '\n';
    }
    bytes += line;
    bytes += '\n';
    files_.append(fileName, bytes);
}

void DebugLogFile::note(std::string_view text) { write("# " + VelmorandCore::oneLine(text)); }

}  // namespace Velmorand
