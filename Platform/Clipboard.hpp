#pragma once

#include <string_view>

namespace Velmorand {

// The desktop's clipboard, for text the user pastes into another app.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces whatever the clipboard holds with the text, as plain text.
    virtual void setText(std::string_view text) = 0;
};

}  // namespace Velmorand
