#pragma once

#include <string_view>

namespace VelmorandCore::InstallLocation {

// Whether the app runs from a place it can update itself in: not from a mounted disk image
// ("/Volumes/...") and not from a translocated copy. The path is compared exactly as given.
// Nothing on Linux asks: the app never updates itself.
bool isProper(std::string_view path);

}  // namespace VelmorandCore::InstallLocation
