#include "Velmorand/shell/DiagnosticsLog.hpp"

#include <array>
#include <charconv>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using VelmorandCore::oneLine;

namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

DiagnosticsLog::DiagnosticsLog(const Clock& clock, FileStore& files, std::string_view build,
                               std::string_view kernelRelease)
    : clock_(clock), files_(files) {
    log("launched", {{"build", build.empty() ? "?" : std::string(build)}, {"macOS", systemVersion(kernelRelease)}});
}

void DiagnosticsLog::log(std::string_view event, Fields fields) {
    std::string line = VelmorandCore::iso8601Text(clock_.wall()).value_or("?");
    line += ' ';
    line += oneLine(event);
    for (const auto& [key, value] : fields) {
        line += ' ';
        line += oneLine(key);
        line += '=';
        line += oneLine(value);
    }
    line += '\n';
    // The file stays UTF-8 text for the problem report that reads it; a damaged byte costs
    // one character, not the line.
    line = VelmorandCore::withReplacementCharacters(line);
    // A failed append drops the line; the log itself is never replaced for it.
    if (files_.append(fileName, line)) return;
    const auto size = files_.size(fileName);
    if (size && size.value() > trimAbove) trim();
}

void DiagnosticsLog::trim() {
    const auto bytes = files_.read(fileName);
    if (!bytes || bytes.value().size() <= keptAfterTrim) return;
    std::string_view kept(bytes.value());
    kept.remove_prefix(kept.size() - keptAfterTrim);
    // The kept text starts at a line start. A feed only at the very end starts no line inside the
    // window, and keeping nothing would lose the newest line: then the whole window is kept from
    // its first whole character.
    const auto feed = kept.find('\n');
    if (feed != std::string_view::npos && feed + 1 < kept.size()) {
        kept.remove_prefix(feed + 1);
    } else {
        while (!kept.empty() && continuesCharacter(kept.front())) kept.remove_prefix(1);
    }
    files_.replace(fileName, kept);  // a failed trim is tried again after the next line
}

std::string systemVersion(std::string_view kernelRelease) {
    std::array<std::uint64_t, 3> numbers{};
    std::string_view rest = kernelRelease;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto* begin = rest.data();
        const auto* end = rest.data() + rest.size();
        const auto [next, error] = std::from_chars(begin, end, numbers[i]);
        if (error != std::errc()) break;
        rest.remove_prefix(static_cast<std::size_t>(next - begin));
        if (rest.empty() || rest.front() != '.') break;
        rest.remove_prefix(1);
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

}  // namespace Velmorand
