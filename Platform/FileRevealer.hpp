#pragma once

#include <string_view>

namespace Velmorand {

// Shows a file to the user in the desktop's file manager, selected where it can be.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(std::string_view path) = 0;
};

}  // namespace Velmorand
