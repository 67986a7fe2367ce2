/*
 * Keeps settings as one JSON file in a private folder. encodeSettingsFile sorts each value into a
 * values, texts or bytes section, and decodeSettingsFile reverses this after bounding the size and
 * nesting. load runs once at construction: it checks the folder, clears stale temporaries and
 * reads the file. An unreadable file is moved aside, or, when that fails, kept and guarded by
 * keepFile_. persist then writes through replaceFile.
 */
#include "Platform/linux/SettingsFileStore.hpp"

#include <cerrno>
#include <cstdint>

#include "Platform/linux/OwnFolder.hpp"
#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using VelmorandCore::Json;

namespace {

// Up to ten aside names are tried: .bad, then .bad.1 through .bad.9.
constexpr int mostBadCopies = 10;
// Settings are a few kilobytes and shallow; a file past these bounds is not ours to parse.
constexpr std::uint64_t mostFileBytes = 1 << 20;
constexpr int mostNesting = 64;

// Whether arrays and objects nest deeper than `most`, found without parsing, so a hostile
// file never drives a recursive reader or writer deep into the stack.
bool nestsDeeperThan(std::string_view text, int most) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the escaped character, so an escaped quote does not close the
            // string and brackets inside strings never count. For example, [[1]] reaches depth 2.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::optional<std::string> fromHex(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Only lowercase hex pairs decode; an odd length or any other character gives none.
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example, "4f" gives 4*16+15 = 79.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

}  // namespace

std::string encodeSettingsFile(const CachedKeyValueStore::Values& values) {
    Json file = Json::object();
    for (const auto& [key, bytes] : values) {
        const auto parsed = VelmorandCore::json::parse(bytes);
        // A value goes under values only if it parses and dumps back to the very same bytes, so
        // decoding returns it unchanged. Other valid UTF-8 goes under texts, and anything else
        // goes as hex under bytes.
        if (parsed && VelmorandCore::json::dump(*parsed) == bytes) {
            file["values"][key] = *parsed;
        } else if (VelmorandCore::isValidUtf8(bytes)) {
            file["texts"][key] = bytes;
        } else {
            file["bytes"][key] = VelmorandCore::hexText(bytes);
        }
    }
    // Written with a two-space indent and a trailing newline; replace substitutes any invalid
    // UTF-8 met while dumping.
    return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<CachedKeyValueStore::Values> decodeSettingsFile(std::string_view text) {
    // Size and depth are checked before parsing, so no oversized or deeply nested file reaches the
    // parser.
    if (text.size() > mostFileBytes || nestsDeeperThan(text, mostNesting)) return std::nullopt;
    const auto file = VelmorandCore::json::parse(text);
    if (!file || !file->is_object()) return std::nullopt;
    CachedKeyValueStore::Values values;
    for (const auto& [section, entries] : file->items()) {
        if (!entries.is_object()) return std::nullopt;
        // Unknown sections are skipped, but each section must still be an object. A key present in
        // several sections keeps whichever one is read last.
        for (const auto& [key, value] : entries.items()) {
            if (section == "values") {
                auto bytes = VelmorandCore::json::dump(value);
                if (!bytes) return std::nullopt;
                values.insert_or_assign(key, std::move(*bytes));
            } else if (section == "texts" || section == "bytes") {
                if (!value.is_string()) return std::nullopt;
                auto bytes = section == "texts" ? std::optional(value.get<std::string>())
                                                : fromHex(value.get_ref<const std::string&>());
                if (!bytes) return std::nullopt;
                values.insert_or_assign(key, std::move(*bytes));
            }
        }
    }
    return values;
}

std::string SettingsFileStore::standardFolder() { return xdg::configHome() + "/Velmorand"; }

SettingsFileStore::SettingsFileStore(MainLoop& loop, SystemLog& log, VelmorandCore::Seconds retryDelay)
    : SettingsFileStore(standardFolder(), loop, log, retryDelay) {}

SettingsFileStore::SettingsFileStore(std::string folder, MainLoop& loop, SystemLog& log,
                                     VelmorandCore::Seconds retryDelay)
    : SettingsFileStore(load(folder, log), folder, loop, log, retryDelay) {}

SettingsFileStore::SettingsFileStore(Loaded loaded, std::string folder, MainLoop& loop, SystemLog& log,
                                     VelmorandCore::Seconds retryDelay)
    : CachedKeyValueStore(std::move(loaded.values), loop, log, retryDelay),
      folder_(std::move(folder)),
      keepFile_(loaded.keepFile),
      refused_(std::move(loaded.refused)) {}

SettingsFileStore::Loaded SettingsFileStore::load(const std::string& folder, SystemLog& log) {
    // A refused folder skips all file work; the refusal is kept and returned by every persist.
    if (auto refused = checkOwnFolder(folder, "settings folder", log)) return {.refused = std::move(refused)};
    const auto path = folder + "/" + std::string(fileName);
    posix::removeStaleTemporaries(folder, {&fileName, 1});
    const auto bytes = posix::readFile(path, mostFileBytes);
    // A readFile error with EFBIG and an empty domain counts as too large, and such a file is set
    // aside like one that does not decode.
    const bool tooLarge = !bytes && bytes.error().domain.empty() && bytes.error().code == EFBIG;
    if (!bytes && !tooLarge) {
        // A missing file is a fresh start with no values.
        if (bytes.error().isMissing()) return {};
        log.info(logSubsystem, "settings", "Could not read settings from " + path + ": " + bytes.error().text + ".");
        // Any other read error keeps the file, so persist will not overwrite it.
        return {.keepFile = true};
    }
    if (!tooLarge) {
        if (auto values = decodeSettingsFile(bytes.value())) return {.values = std::move(*values)};
    }
    for (int copy = 0; copy < mostBadCopies; ++copy) {
        std::string aside = path;
        aside.append(".bad");
        if (copy > 0) aside.append(".").append(std::to_string(copy));
        // An earlier copy is never replaced: a taken name gives EEXIST and the next suffix is
        // tried, while any other error stops the loop.
        const auto failure = posix::renameWithoutReplacing(path, aside);
        if (!failure) {
            // The user's settings, kept private like the file that replaces them; a link moved
            // aside leaves its target as it was.
            (void)posix::restrictFile(aside, 0600);
            log.info(logSubsystem, "settings",
                     "The settings in " + path + " could not be read; moved to " + aside + ".");
            return {};
        }
        if (failure->code != EEXIST) break;
    }
    log.info(logSubsystem, "settings", "The settings in " + path + " could not be read and are left as they are.");
    // When every aside name is taken or the rename fails, the file stays in place and blocks
    // writes.
    return {.keepFile = true};
}

Failure SettingsFileStore::persist(const Values& values, std::string_view) {
    if (refused_) return refused_;
    // Writing is blocked only while the unreadable file is still present; once it is gone,
    // keepFile_ is cleared for good.
    if (keepFile_) {
        if (posix::exists(folder_ + "/" + std::string(fileName))) {
            return SystemError{EEXIST, "an unreadable settings file is in the way and is left as it is"};
        }
        keepFile_ = false;
    }
    // The folder is created, or set to 0700, on each write before the file is replaced with mode
    // 0600.
    if (auto failure = posix::makeFolder(folder_, 0700, true)) return failure;
    return posix::replaceFile(folder_, fileName, encodeSettingsFile(values), 0600);
}

std::string SettingsFileStore::place() const { return folder_ + "/" + std::string(fileName); }

}  // namespace Velmorand
