#pragma once

#include <string_view>

namespace Velmorand {

// Shows a file to the user in the desktop's file manager, selected.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // `path` is absolute. Where no file manager can select it, the folder that holds it opens
    // instead; nothing is reported back.
    virtual void reveal(std::string_view path) = 0;
};

}  // namespace Velmorand
