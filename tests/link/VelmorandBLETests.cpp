#include <gtest/gtest.h>

#include "VelmorandCore/link/VelmorandBLE.hpp"

using namespace VelmorandCore;

TEST(VelmorandBLE, IdentifiersAreFixed) {
    EXPECT_EQ(VelmorandBLE::serviceUUID().text(), "C3D8F1D2-77F8-43E7-9C4A-9404555F672C");
    EXPECT_EQ(VelmorandBLE::presenceUUID().text(), "13A32093-612C-40C8-BFEA-90C8A164DEBE");
    EXPECT_EQ(VelmorandBLE::writeUUID().text(), "26E70CBF-2CFE-4FE7-A9CE-50240165EA63");
    EXPECT_EQ(&VelmorandBLE::serviceUUID(), &VelmorandBLE::serviceUUID());
}
