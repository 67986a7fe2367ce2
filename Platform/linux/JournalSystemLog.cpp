#include "Platform/linux/JournalSystemLog.hpp"

#include <sys/uio.h>
#include <systemd/sd-journal.h>

namespace Velmorand {

std::vector<std::string> JournalSystemLog::fields(std::string_view subsystem, std::string_view category,
                                                  std::string_view text) {
    return {
        "MESSAGE=" + oneLine(text),
        "PRIORITY=6",
        "SYSLOG_IDENTIFIER=" + std::string(logSubsystem),
        "VELMORAND_SUBSYSTEM=" + oneLine(subsystem),
        "VELMORAND_CATEGORY=" + oneLine(category),
    };
}

void JournalSystemLog::info(std::string_view subsystem, std::string_view category, std::string_view text) {
    // The vector form: no text ever passes through a format string.
    const auto entry = fields(subsystem, category, text);
    std::vector<iovec> parts;
    parts.reserve(entry.size());
    for (const auto& field : entry) parts.push_back({const_cast<char*>(field.data()), field.size()});
    // Without a journal (a container, a test machine) the entry is dropped; logging never fails the caller.
    sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
}

}  // namespace Velmorand
