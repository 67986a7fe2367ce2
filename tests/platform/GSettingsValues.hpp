#pragma once

#include <string>

namespace Velmorand::test {

// Writes GNOME's screen saver setting `key` (org.gnome.desktop.screensaver, compiled in
// `schemaFolder`) to the process's GSettings backend, the memory one in the tests; `value` in
// GVariant's text form ("false", "uint32 42").
void setScreenSaverSetting(const std::string& schemaFolder, const char* key, const char* value);
// Puts each of its keys back to the schema's default, as the memory backend lasts the process.
void resetScreenSaverSettings(const std::string& schemaFolder);

}  // namespace Velmorand::test
