/*
 * Manages the autostart desktop entry for this executable. Enabling makes the folder and replaces
 * the entry with text whose Exec line quotes the executable's path. Checking reads the entry back
 * and compares its Exec value with that same quoting, so only an entry written for this path
 * counts; disabling removes the file. The executable's path comes from /proc/self/exe unless one
 * is given.
 */
#include "Platform/linux/XdgAutostartLoginItem.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"

namespace Velmorand {

namespace {

// Strips spaces and tabs at the start, and also a carriage return at the end; a line of only
// blanks becomes empty.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string XdgAutostartLoginItem::withoutDeletedMark(std::string path) {
    // The kernel marks a running program whose file was replaced, as an update does; the entry
    // must name the path the new program has.
    constexpr std::string_view mark = " (deleted)";
    // "/usr/bin/velmorand (deleted)" becomes "/usr/bin/velmorand".
    if (path.ends_with(mark)) path.resize(path.size() - mark.size());
    return path;
}

XdgAutostartLoginItem::XdgAutostartLoginItem() : XdgAutostartLoginItem(standardFolder(), currentExecutable()) {}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::string folder, std::string executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {
    // Clears stale temporaries for the entry's name in the folder whenever an item is made.
    posix::removeStaleTemporaries(folder_, {&fileName, 1});
}

std::string XdgAutostartLoginItem::standardFolder() { return xdg::configHome() + "/autostart"; }

// The link's target is read from /proc/self/exe; failure gives an empty path, which enable then
// refuses with ENOENT.
std::string XdgAutostartLoginItem::currentExecutable() {
    std::vector<char> buffer(4096);
    for (;;) {
        const auto length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink neither terminates nor reports truncation, so a length that fills the buffer
        // may be cut short; the buffer doubles (4096, 8192, …) until the path fits with room to
        // spare.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return withoutDeletedMark(std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Two passes: the first quotes for the Exec rules, and the second escapes the result as any
// desktop-entry string. For example, /a$b\c becomes "/a\$b\\c" after the first pass and
// "/a\\$b\\\\c" after the second.
std::string XdgAutostartLoginItem::execValue(std::string_view executable) {
    std::string quoted = "\"";
    for (const char c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\r': value += "\\r"; break;
            case '\t': value += "\\t"; break;
            // % starts a field code in Exec, so a literal one is doubled.
            case '%': value += "%%"; break;
            default: value += c;
        }
    }
    return value;
}

std::string XdgAutostartLoginItem::entryText(std::string_view executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmorand\n"
           "Comment=Locks the screen when you walk away with your phone\n"
           "Exec=" +
           execValue(executable) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Scans the file line by line, counting only keys inside the [Desktop Entry] group. A later Exec
// line overrides an earlier one, while either switch-off key, once seen, stays set. A missing or
// unreadable file means not enabled.
bool XdgAutostartLoginItem::isEnabled() const {
    const auto text = posix::readFile(path());
    if (!text) return false;
    bool inEntry = false;
    bool ours = false;
    bool switchedOff = false;
    // Desktop entries break lines at line feeds only.
    std::string_view rest = text.value();
    while (!rest.empty()) {
        // A last line with no line feed runs to the end of the text.
        const auto end = std::min(rest.find('\n'), rest.size());
        const auto line = trimmed(rest.substr(0, end));
        // The min keeps the removal within the text when the last line has no line feed.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.starts_with('[')) {
            // Any other group header ends the entry's group, so keys under it are ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntry || line.starts_with('#') || equals == std::string_view::npos) continue;
        const auto key = trimmed(line.substr(0, equals));
        const auto value = trimmed(line.substr(equals + 1));
        // An entry that starts another path, or the same path quoted differently, is not ours.
        if (key == "Exec") ours = value == execValue(executable_);
        if (key == "Hidden" && value == "true") switchedOff = true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") switchedOff = true;
    }
    return ours && !switchedOff;
}

Failure XdgAutostartLoginItem::enable() {
    // With no known executable there is nothing to start, so enabling fails as a missing file.
    if (executable_.empty()) return SystemError::fromErrno(ENOENT);
    // Makes the folder, with mode 0700, before the entry is written into it.
    if (auto failure = posix::makeFolder(folder_, 0700, false)) return failure;
    return posix::replaceFile(folder_, fileName, entryText(executable_), 0644);
}

Failure XdgAutostartLoginItem::disable() {
    auto failure = posix::removeFile(path());
    // A missing entry already means disabled, so removing it twice succeeds.
    if (failure && failure->isMissing()) return std::nullopt;
    return failure;
}

}  // namespace Velmorand
