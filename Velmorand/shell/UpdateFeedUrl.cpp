#include "Velmorand/shell/UpdateFeedUrl.hpp"

namespace Velmorand {

// Only this file sees the address, so a new one rebuilds one file.
std::string_view updateFeedUrl() { return VELMORAND_UPDATE_FEED; }

}  // namespace Velmorand
