#pragma once

#include <string_view>

namespace Velmorand {

// The build number set when the build was configured (VELMORAND_BUILD_NUMBER); empty when none was.
std::string_view buildNumber();

}  // namespace Velmorand
