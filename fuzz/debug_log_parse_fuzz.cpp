// Feeds arbitrary bytes to the debug-log parser. It must give records or the first bad line,
// and whatever it reads must write out to a text that reads back to as many records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "VelmorandCore/engine/DebugLogRecord.hpp"

using namespace VelmorandCore;

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = DebugLogRecord::parse(text);
    if (const auto* error = std::get_if<DebugLogRecord::ParseError>(&result)) {
        check(error->line >= 1 && error->reason == DebugLogRecord::notARecord);
        check(!DebugLogRecord::parseLine(error->text));
        return 0;
    }
    const auto& records = std::get<std::vector<DebugLogRecord>>(result);
    const auto again = DebugLogRecord::parse(DebugLogRecord::csvText(records));
    const auto* reread = std::get_if<std::vector<DebugLogRecord>>(&again);
    check(reread && reread->size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) check((*reread)[i].kind == records[i].kind);
    return 0;
}
