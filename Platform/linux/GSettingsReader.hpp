#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Velmorand {

// The desktop's settings of one schema through GSettings, read only once the schema is found
// installed with a path of its own and each key with the expected type: GSettings aborts on an
// unknown schema, a relocatable one or a getter of another type.
class GSettingsReader {
public:
    // `schemaFolder` empty: GLib's own schema folders; else that folder alone.
    GSettingsReader(const std::string& schemaFolder, const char* schemaId);
    ~GSettingsReader();
    GSettingsReader(const GSettingsReader&) = delete;
    GSettingsReader& operator=(const GSettingsReader&) = delete;

    bool installed() const;
    // None when the schema is not installed, or has no such key of that type.
    std::optional<bool> boolean(const char* key) const;
    std::optional<std::uint32_t> uint32(const char* key) const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

}  // namespace Velmorand
