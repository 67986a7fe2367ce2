#include "Velmorand/shell/BuildNumber.hpp"

namespace Velmorand {

// Only this file sees the number, so a new one rebuilds one file.
std::string_view buildNumber() { return VELMORAND_BUILD_NUMBER; }

}  // namespace Velmorand
