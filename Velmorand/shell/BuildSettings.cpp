#include "Velmorand/shell/BuildSettings.hpp"

namespace Velmorand::BuildSettings {

// Only this file sees the values, so a new one rebuilds one file.
std::string_view supportMailbox() { return VELMORAND_SUPPORT_MAILBOX; }
std::string_view downloadPage() { return VELMORAND_DOWNLOAD_PAGE; }
std::string_view phoneAppPage() { return VELMORAND_PHONE_APP_PAGE; }

}  // namespace Velmorand::BuildSettings
