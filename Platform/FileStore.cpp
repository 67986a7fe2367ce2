/*
 * Checks that a name is a single plain file name and gives the EINVAL error used to refuse one.
 */
#include "Platform/FileStore.hpp"

#include <cerrno>

namespace Velmorand {

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

SystemError notAPlainName() { return SystemError::fromErrno(EINVAL); }

}  // namespace Velmorand
