#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the problem report says about the machine and its user, read from the system once and
// passed in, so the report's code reads no file itself and tests give it any machine.
namespace Velmorand::MachineFacts {

// A small file's bytes; none when it cannot be read.
using ReadFile = std::function<std::optional<std::string>(std::string_view path)>;

inline constexpr std::string_view productNamePath = "/sys/class/dmi/id/product_name";
inline constexpr std::string_view deviceTreeModelPath = "/proc/device-tree/model";

// The hardware's model name: the firmware's product name on PCs, else the device tree's
// model on boards; the text before a NUL, without surrounding blanks, bad UTF-8 repaired;
// empty when neither says anything.
std::string hardwareModel(const ReadFile& read);
// Reads at most 4 KiB: these files are one line, and nothing here should read a stream.
std::optional<std::string> readSmallFile(std::string_view path);

// The user as the system knows them.
struct UserNames {
    std::string fullName;    // the account's GECOS name, up to its first comma
    std::string account;     // the login name
    std::string homeFolder;  // the last component of $HOME
    bool operator==(const UserNames&) const = default;
};

// The GECOS field's first part, where the full name lives ("Ada Lovelace,Room 1,,").
std::string gecosName(std::string_view gecos);
// "/home/ada/" gives "ada"; "/" and "" give "".
std::string lastPathComponent(std::string_view path);
// The current user's names; those the system does not know are empty.
UserNames currentUser();

// The running kernel's release ("6.1.0-18-amd64"); empty when unknown.
std::string kernelRelease();

}  // namespace Velmorand::MachineFacts
