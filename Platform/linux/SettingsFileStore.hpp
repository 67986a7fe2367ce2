#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/CachedKeyValueStore.hpp"

namespace Velmorand {

// The user-defaults store as one legible JSON file, settings.json, replaced atomically on each
// change. A file that cannot be parsed is moved aside to settings.json.bad (or .bad.1 to .bad.9
// when those are taken) and never overwritten unseen: when it cannot be moved, or cannot be
// read at all, the store keeps its values in memory until the file is gone. A folder that is a
// link to something other than a folder keeps them in memory for the whole run.
class SettingsFileStore final : public CachedKeyValueStore {
public:
    static constexpr std::string_view fileName = "settings.json";

    // In $XDG_CONFIG_HOME/Velmorand.
    SettingsFileStore(MainLoop& loop, SystemLog& log, VelmorandCore::Seconds retryDelay = standardRetryDelay);
    SettingsFileStore(std::string folder, MainLoop& loop, SystemLog& log, VelmorandCore::Seconds retryDelay);

    static std::string standardFolder();

protected:
    Failure persist(const Values& values, std::string_view change) override;
    std::string place() const override;

private:
    struct Loaded {
        Values values;
        bool keepFile = false;  // there is a file that must not be overwritten
        Failure refused;        // why the folder cannot be used
    };
    static Loaded load(const std::string& folder, SystemLog& log);
    SettingsFileStore(Loaded loaded, std::string folder, MainLoop& loop, SystemLog& log,
                      VelmorandCore::Seconds retryDelay);

    std::string folder_;
    bool keepFile_;
    Failure refused_;
};

// The file's form: every value whose bytes are exactly the compact JSON of what they parse to
// is nested under "values", so the file reads as settings; any other UTF-8 value is a string
// under "texts", and other bytes are hexadecimal under "bytes". Every value comes back byte
// for byte.
std::string encodeSettingsFile(const CachedKeyValueStore::Values& values);
std::optional<CachedKeyValueStore::Values> decodeSettingsFile(std::string_view text);

}  // namespace Velmorand
