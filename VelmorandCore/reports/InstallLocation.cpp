#include "VelmorandCore/reports/InstallLocation.hpp"

namespace VelmorandCore::InstallLocation {

bool isProper(std::string_view path) {
    return !path.starts_with("/Volumes/") && path.find("/AppTranslocation/") == std::string_view::npos;
}

}  // namespace VelmorandCore::InstallLocation
