// Feeds arbitrary bytes to the debug-log parser. It must give records or the first bad line,
// and whatever it reads must write out to a text that reads back to as many records, and
// writes out the same again. The number reader must read every text as strtod does.

#include <locale.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/support/Numbers.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Its faster road for plain decimals must give strtod's value, bit for bit.
void readsNumbersAsStrtod(std::string_view text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string terminated(text);
    char* end = nullptr;
    const double expected = strtod_l(terminated.c_str(), &end, cLocale);
    const bool whole = !text.empty() && !std::isspace(static_cast<unsigned char>(text.front())) &&
                       end == terminated.c_str() + terminated.size();
    const auto value = parseDouble(text);
    check(value.has_value() == whole);
    if (value && !std::isnan(expected))
        check(std::bit_cast<std::uint64_t>(*value) == std::bit_cast<std::uint64_t>(expected));
    if (value && std::isnan(expected)) check(std::isnan(*value) && std::signbit(*value) == std::signbit(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size <= 64) readsNumbersAsStrtod(text);
    const auto result = DebugLogRecord::parse(text);
    if (const auto* error = std::get_if<DebugLogRecord::ParseError>(&result)) {
        check(error->line >= 1 && error->reason == DebugLogRecord::notARecord);
        check(!DebugLogRecord::parseLine(error->text));
        return 0;
    }
    const auto& records = std::get<std::vector<DebugLogRecord>>(result);
    const std::string written = DebugLogRecord::csvText(records);
    const auto again = DebugLogRecord::parse(written);
    const auto* reread = std::get_if<std::vector<DebugLogRecord>>(&again);
    check(reread && reread->size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) check((*reread)[i].kind == records[i].kind);
    check(DebugLogRecord::csvText(*reread) == written);
    return 0;
}
