#include "Platform/linux/GnomeLockSettings.hpp"

#include <gio/gio.h>

#include <memory>

namespace Velmorand {

namespace {

constexpr const char* schemaId = "org.gnome.desktop.screensaver";

struct Unref {
    void operator()(GSettingsSchemaSource* source) const { g_settings_schema_source_unref(source); }
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
    void operator()(GSettings* settings) const { g_object_unref(settings); }
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

template <class T>
using Owned = std::unique_ptr<T, Unref>;

Owned<GSettingsSchemaSource> sourceFor(const std::string& schemaFolder) {
    if (schemaFolder.empty()) {
        GSettingsSchemaSource* standard = g_settings_schema_source_get_default();
        return Owned<GSettingsSchemaSource>(standard ? g_settings_schema_source_ref(standard) : nullptr);
    }
    GError* error = nullptr;
    Owned<GSettingsSchemaSource> source(
        g_settings_schema_source_new_from_directory(schemaFolder.c_str(), nullptr, TRUE, &error));
    g_clear_error(&error);
    return source;
}

// The key's value when the schema has it with the expected type; the getters abort otherwise.
Owned<GVariant> valueOf(GSettings* settings, GSettingsSchema* schema, const char* name, const GVariantType* type) {
    if (!g_settings_schema_has_key(schema, name)) return nullptr;
    const Owned<GSettingsSchemaKey> key(g_settings_schema_get_key(schema, name));
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()), type)) return nullptr;
    return Owned<GVariant>(g_settings_get_value(settings, name));
}

}  // namespace

GnomeLockSettings readGnomeLockSettings(const std::string& schemaFolder) {
    GnomeLockSettings read;
    const auto source = sourceFor(schemaFolder);
    if (!source) return read;
    const Owned<GSettingsSchema> schema(g_settings_schema_source_lookup(source.get(), schemaId, TRUE));
    // A relocatable schema has no path of its own, and GSettings aborts without one.
    if (!schema || !g_settings_schema_get_path(schema.get())) return read;
    read.schemaInstalled = true;
    const Owned<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    if (const auto enabled = valueOf(settings.get(), schema.get(), "lock-enabled", G_VARIANT_TYPE_BOOLEAN)) {
        read.lockEnabled = g_variant_get_boolean(enabled.get()) != FALSE;
    }
    if (const auto delay = valueOf(settings.get(), schema.get(), "lock-delay", G_VARIANT_TYPE_UINT32)) {
        read.lockDelaySeconds = g_variant_get_uint32(delay.get());
    }
    return read;
}

}  // namespace Velmorand
