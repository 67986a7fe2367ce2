/*
 * Reads facts about the machine and its user from the system. The hardware model comes through a
 * reader passed in, the user's names from $HOME and the password database, and the kernel release
 * from uname. Each one comes back empty when the system gives nothing.
 */
#include "Velmorand/shell/MachineFacts.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand::MachineFacts {

namespace {

// The text is cut at the first NUL before it is repaired, so nothing after the terminator shows
// up. Trailing newlines, spaces and tabs go before the final trim.
std::string modelText(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::string repaired = VelmorandCore::withReplacementCharacters(bytes);
    std::string_view text = repaired;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(VelmorandCore::trimBlanks(text));
}

}  // namespace

std::string hardwareModel(const ReadFile& read) {
    // The product name is tried first. A file that reads but yields empty text falls through to
    // the device tree.
    for (const auto path : {productNamePath, deviceTreeModelPath}) {
        if (const auto bytes = read(path)) {
            if (auto model = modelText(*bytes); !model.empty()) return model;
        }
    }
    return {};
}

// Each read asks only for the room left in 4096 bytes, so the total never passes 4096. Reading
// stops at end of file or when the buffer is full. A read error returns none, even after some
// bytes have arrived.
std::optional<std::string> readSmallFile(std::string_view path) {
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::array<char, 4096> buffer{};
    std::string bytes;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size() - bytes.size());
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
        if (n == 0 || bytes.size() >= buffer.size()) break;
    }
    ::close(fd);
    return bytes;
}

// With no comma, `find` gives npos and the whole field is kept.
std::string gecosName(std::string_view gecos) { return std::string(gecos.substr(0, gecos.find(','))); }

// Trailing slashes go first: "/home/ada/" becomes "/home/ada", then "ada"; "/" becomes "" and has
// no slash left.
std::string lastPathComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

UserNames currentUser() {
    UserNames names;
    if (const char* home = std::getenv("HOME")) names.homeFolder = lastPathComponent(home);
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` gives -1 when there is no limit; 16384 is used then. On ERANGE the loop doubles
    // the buffer, up to 1 MiB.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A directory service may need more room than suggested; ERANGE says so.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1'048'576)
        buffer.resize(buffer.size() * 2);
    // `found` stays null when there is no entry or the lookup fails; only `homeFolder` is filled
    // then.
    if (found) {
        names.fullName = gecosName(found->pw_gecos ? found->pw_gecos : "");
        names.account = found->pw_name ? found->pw_name : "";
    }
    return names;
}

std::string kernelRelease() {
    utsname system{};
    // A failed uname gives an empty release.
    if (::uname(&system) != 0) return {};
    return system.release;
}

}  // namespace Velmorand::MachineFacts
