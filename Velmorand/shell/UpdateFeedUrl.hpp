#pragma once

#include <string_view>

namespace Velmorand {

// The update feed's address set when the build was configured (VELMORAND_UPDATE_FEED); empty
// when none was, and then the app runs without an updater.
std::string_view updateFeedUrl();

}  // namespace Velmorand
