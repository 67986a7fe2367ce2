/*
 * Checks that desktopHighContrast reads GNOME's high-contrast switch from a schema folder the test
 * builds itself, with one folder per case.
 */
#include "Platform/linux/DesktopContrast.hpp"

#include <gtest/gtest.h>

#include "platform/GSettingsValues.hpp"

namespace Velmorand::test {
namespace {

TEST(DesktopContrast, GnomesSwitchWhereItsSchemaIsInstalled) {
    PrivateSchemas schemas;
    const char* schema = "org.gnome.desktop.a11y.interface";
    struct Case {
        const char* name;
        std::string folder;
        bool high;
    };
    // Only a boolean key in a schema that is not relocatable counts. A string-typed key or a
    // relocatable schema reads as off, the same as a folder with no schema at all.
    const Case cases[] = {
        {"on", schemas.folderWith(schema, schemaKey("high-contrast", "b", "true")), true},
        {"off", schemas.folderWith(schema, schemaKey("high-contrast", "b", "false")), false},
        {"no schema", schemas.emptyFolder(), false},
        {"another type", schemas.folderWith(schema, schemaKey("high-contrast", "s", "'yes'")), false},
        {"relocatable", schemas.folderWith(schema, schemaKey("high-contrast", "b", "true"), true), false},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopHighContrast(c.folder), c.high) << c.name;
}

}  // namespace
}  // namespace Velmorand::test
