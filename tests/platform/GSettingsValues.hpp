#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Velmorand::test {

// Writes GNOME's screen saver setting `key` (org.gnome.desktop.screensaver, compiled in
// `schemaFolder`) to the process's GSettings backend, the memory one in the tests; `value` in
// GVariant's text form ("false", "uint32 42").
void setScreenSaverSetting(const std::string& schemaFolder, const char* key, const char* value);
// Puts each of its keys back to the schema's default, as the memory backend lasts the process.
void resetScreenSaverSettings(const std::string& schemaFolder);

// One key of a schema's source, with its default in GVariant's text form.
std::string schemaKey(const char* name, const char* type, const char* value);

// Schemas of the test's own, compiled into private folders, with the memory backend set for as
// long as it lives, so no test reads or writes the machine's own settings. The folders go with it.
class PrivateSchemas {
public:
    PrivateSchemas();
    ~PrivateSchemas();
    PrivateSchemas(const PrivateSchemas&) = delete;
    PrivateSchemas& operator=(const PrivateSchemas&) = delete;

    // A folder holding the schema `id` compiled with these keys; a relocatable one has no path.
    std::string folderWith(const std::string& id, const std::string& keys, bool relocatable = false);
    // A folder with no schema at all.
    std::string emptyFolder();

private:
    std::optional<std::string> savedBackend_;
    std::vector<std::string> folders_;
};

}  // namespace Velmorand::test
