#include <gtest/gtest.h>

#include "VelmorandCore/reports/InstallLocation.hpp"

using namespace VelmorandCore;

TEST(InstallLocation, RefusesDiskImagesAndTranslocatedCopies) {
    struct Case {
        std::string_view path;
        bool proper;
    };
    const Case cases[] = {
        {"/Applications/Velmorand.app", true},
        {"/Users/ann/Applications/Velmorand.app", true},
        {"/Volumes/Velmorand/Velmorand.app", false},
        {"/Volumes/", false},
        {"/private/var/folders/x1/T/AppTranslocation/1B2C/d/Velmorand.app", false},
        {"/Volumes", true},  // no trailing slash
        {"/volumes/Velmorand/Velmorand.app", true},
        {"/Applications/Volumes/Velmorand.app", true},
        {"/Users/ann/AppTranslocation/Velmorand.app", false},
        {"/Users/ann/apptranslocation/Velmorand.app", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(InstallLocation::isProper(c.path), c.proper) << c.path;
}
