#include "platform/GSettingsValues.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace Velmorand::test {

namespace {

// The settings object of the schema in that folder; null (and a test failure) without one.
GSettings* screenSaverSettings(const std::string& schemaFolder) {
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(schemaFolder.c_str(), nullptr, TRUE, nullptr);
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.screensaver", FALSE) : nullptr;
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
    GVariant* parsed = g_variant_parse(nullptr, value, nullptr, nullptr, nullptr);
    EXPECT_TRUE(parsed && g_settings_set_value(settings, key, parsed)) << key << " = " << value;
    g_settings_sync();
    g_object_unref(settings);
}

void resetScreenSaverSettings(const std::string& schemaFolder) {
    GSettings* settings = screenSaverSettings(schemaFolder);
    if (!settings) return;
    GSettingsSchema* schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    gchar** keys = g_settings_schema_list_keys(schema);
    for (gchar** key = keys; *key; ++key) g_settings_reset(settings, *key);
    g_strfreev(keys);
    g_settings_schema_unref(schema);
    g_settings_sync();
    g_object_unref(settings);
}

}  // namespace Velmorand::test
