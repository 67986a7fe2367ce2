/*
 * Helpers that write and reset GNOME's screen saver settings from a schema compiled into a test
 * folder, plus PrivateSchemas, which writes schema XML into temporary folders, compiles it with
 * glib-compile-schemas, and sets the memory GSettings backend for its lifetime. Each helper looks
 * the schema up from the given folder afresh and syncs after writing.
 */
#include "platform/GSettingsValues.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/QtWait.hpp"
#include "platform/TestProcess.hpp"

namespace Velmorand::test {

namespace {

// The settings object of the schema in that folder; null (and a test failure) without one.
GSettings* screenSaverSettings(const std::string& schemaFolder) {
    // The source has no parent, so only schemas compiled in that folder are found.
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(schemaFolder.c_str(), nullptr, TRUE, nullptr);
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.screensaver", FALSE) : nullptr;
    // The settings object keeps its own reference to the schema, so both the schema and the source
    // are released here.
    GSettings* settings = schema ? g_settings_new_full(schema, nullptr, nullptr) : nullptr;
    if (schema) g_settings_schema_unref(schema);
    if (source) g_settings_schema_source_unref(source);
    EXPECT_NE(settings, nullptr) << "no screen saver schema in " << schemaFolder;
    return settings;
}

}  // namespace

void setScreenSaverSetting(const std::string& schemaFolder, const char* key, const char* value) {
    GSettings* settings = screenSaverSettings(schemaFolder);
    if (!settings) return;
    // The text is parsed without an expected type: "uint32 42" gives a u value, and a parse
    // failure counts as a test failure.
    GVariant* parsed = g_variant_parse(nullptr, value, nullptr, nullptr, nullptr);
    EXPECT_TRUE(parsed && g_settings_set_value(settings, key, parsed)) << key << " = " << value;
    g_settings_sync();
    g_object_unref(settings);
}

void resetScreenSaverSettings(const std::string& schemaFolder) {
    GSettings* settings = screenSaverSettings(schemaFolder);
    if (!settings) return;
    GSettingsSchema* schema = nullptr;
    // The property hands back a new reference to the schema, released below.
    g_object_get(settings, "settings-schema", &schema, nullptr);
    gchar** keys = g_settings_schema_list_keys(schema);
    // The key list is NULL-terminated, and every key goes back to its schema default.
    for (gchar** key = keys; *key; ++key) g_settings_reset(settings, *key);
    g_strfreev(keys);
    g_settings_schema_unref(schema);
    g_settings_sync();
    g_object_unref(settings);
}

}  // namespace Velmorand::test

namespace Velmorand::test {

// schemaKey("delay", "u", "300") gives <key name="delay" type="u"><default>300</default></key>.
std::string schemaKey(const char* name, const char* type, const char* value) {
    return std::string("<key name=\"") + name + "\" type=\"" + type + "\"><default>" + value + "</default></key>";
}

PrivateSchemas::PrivateSchemas() {
    // The previous GSETTINGS_BACKEND is kept, so the destructor can restore it or unset it when
    // there was none.
    const char* old = std::getenv("GSETTINGS_BACKEND");
    if (old) savedBackend_ = old;
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
}

PrivateSchemas::~PrivateSchemas() {
    if (savedBackend_) {
        ::setenv("GSETTINGS_BACKEND", savedBackend_->c_str(), 1);
    } else {
        ::unsetenv("GSETTINGS_BACKEND");
    }
    for (const auto& folder : folders_) std::filesystem::remove_all(folder);
}

std::string PrivateSchemas::emptyFolder() { return folders_.emplace_back(makeTemporaryFolder("velmorand-schema")); }

std::string PrivateSchemas::folderWith(const std::string& id, const std::string& keys, bool relocatable) {
    const auto folder = emptyFolder();
    // An id "org.example.Test" becomes the path "/org/example/Test/"; a relocatable schema gets no
    // path attribute.
    std::string path = "/" + id + "/";
    std::replace(path.begin(), path.end(), '.', '/');
    std::ofstream(folder + "/" + id + ".gschema.xml")
        << "<schemalist><schema id=\"" << id << "\"" << (relocatable ? "" : " path=\"" + path + "\"") << ">" << keys
        << "</schema></schemalist>\n";
    // The compiler writes gschemas.compiled into the folder; when it is missing, the tail of
    // compile.log is shown.
    const auto compiler = spawnProcess({"/usr/bin/glib-compile-schemas", folder}, {}, -1, folder + "/compile.log");
    EXPECT_TRUE(compiler && runQtUntil([&] { return processExited(*compiler); }));
    EXPECT_TRUE(std::filesystem::exists(folder + "/gschemas.compiled")) << logTail(folder + "/compile.log");
    return folder;
}

}  // namespace Velmorand::test
