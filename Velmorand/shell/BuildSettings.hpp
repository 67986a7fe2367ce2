#pragma once

#include <string_view>

// What the build was configured with (CMake cache variables of the same names, in capitals
// after VELMORAND_).
namespace Velmorand::BuildSettings {

// Where crash and problem reports are mailed.
std::string_view supportMailbox();
// The maker's download page of this app, for when an update cannot be fetched in the app.
std::string_view downloadPage();
// The phone app's page, linked from first-run setup.
std::string_view phoneAppPage();

}  // namespace Velmorand::BuildSettings
