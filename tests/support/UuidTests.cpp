#include <gtest/gtest.h>

#include "VelmorandCore/support/Uuid.hpp"

using namespace VelmorandCore;

TEST(Uuid, ReadsAndWritesTheStandardForm) {
    const auto uuid = Uuid::fromText("c3d8f1d2-77f8-43e7-9C4A-9404555F672C");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->bytes[0], 0xC3);
    EXPECT_EQ(uuid->bytes[15], 0x2C);
    EXPECT_EQ(uuid->text(), "C3D8F1D2-77F8-43E7-9C4A-9404555F672C");
    EXPECT_EQ(Uuid::fromText(uuid->text()), uuid);
    EXPECT_EQ(Uuid{}.text(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RefusesAnyOtherForm) {
    for (const auto* bad : {"", "C3D8F1D277F843E79C4A9404555F672C", "C3D8F1D2-77F8-43E7-9C4A-9404555F672",
                            "C3D8F1D2-77F8-43E7-9C4A-9404555F672C0", "C3D8F1D2-77F8-43E7-9C4A-9404555F672G",
                            "C3D8F1D2+77F8-43E7-9C4A-9404555F672C", "{C3D8F1D2-77F8-43E7-9C4A-9404555F672C}",
                            "C3D8F1D2-77F8-43E7-9C4A9-404555F672C"}) {
        EXPECT_FALSE(Uuid::fromText(bad)) << bad;
    }
}
