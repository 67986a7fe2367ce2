/*
 * Reads typed keys of one GSettings schema without letting GLib abort. The constructor finds a
 * schema source, looks the schema up and creates GSettings only for a schema with its own path;
 * Handles owns the GLib objects through Owned, and each getter goes through Handles::value, which
 * checks that the key exists and has the expected GVariant type before reading it. Any missing
 * piece leaves settings empty, so installed() is false and every getter gives none.
 */
#include "Platform/linux/GSettingsReader.hpp"

#include <gio/gio.h>

namespace Velmorand {

namespace {

// One deleter for every GLib handle used here; overload resolution on the pointer type picks the
// matching unref call.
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
        // The default source is not owned by the caller, so it is referenced before Owned takes
        // it; GLib may also have no default source at all.
        return Owned<GSettingsSchemaSource>(standard ? g_settings_schema_source_ref(standard) : nullptr);
    }
    GError* error = nullptr;
    Owned<GSettingsSchemaSource> source(
        g_settings_schema_source_new_from_directory(schemaFolder.c_str(), nullptr, TRUE, &error));
    g_clear_error(&error);
    return source;
}

}  // namespace

struct GSettingsReader::Handles {
    Owned<GSettingsSchema> schema;
    Owned<GSettings> settings;

    // The key's value when the schema has it with the expected type.
    Owned<GVariant> value(const char* name, const GVariantType* type) const {
        // has_key is checked first because asking the schema for a missing key is itself an error.
        if (!settings || !g_settings_schema_has_key(schema.get(), name)) return nullptr;
        const Owned<GSettingsSchemaKey> key(g_settings_schema_get_key(schema.get(), name));
        if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()), type)) return nullptr;
        return Owned<GVariant>(g_settings_get_value(settings.get(), name));
    }
};

GSettingsReader::GSettingsReader(const std::string& schemaFolder, const char* schemaId)
    : handles_(std::make_unique<Handles>()) {
    const auto source = sourceFor(schemaFolder);
    if (!source) return;
    // The lookup also searches parent sources, though a folder source here has none.
    handles_->schema.reset(g_settings_schema_source_lookup(source.get(), schemaId, TRUE));
    // A relocatable schema has no path of its own, and GSettings aborts without one.
    if (!handles_->schema || !g_settings_schema_get_path(handles_->schema.get())) return;
    // A null backend and path take GLib's default backend and the schema's own path.
    handles_->settings.reset(g_settings_new_full(handles_->schema.get(), nullptr, nullptr));
}

GSettingsReader::~GSettingsReader() = default;

bool GSettingsReader::installed() const { return handles_->settings != nullptr; }

std::optional<bool> GSettingsReader::boolean(const char* key) const {
    const auto value = handles_->value(key, G_VARIANT_TYPE_BOOLEAN);
    if (!value) return std::nullopt;
    return g_variant_get_boolean(value.get()) != FALSE;
}

std::optional<std::uint32_t> GSettingsReader::uint32(const char* key) const {
    const auto value = handles_->value(key, G_VARIANT_TYPE_UINT32);
    if (!value) return std::nullopt;
    return g_variant_get_uint32(value.get());
}

}  // namespace Velmorand
