#pragma once

#include "Platform/Clipboard.hpp"

namespace Velmorand {

// The desktop's clipboard through Qt's, which speaks X11's selections and Wayland's data
// devices. Needs the app's QGuiApplication. On Wayland the compositor hands the clipboard only
// to a focused window, so callers that may run with none active show the text another way too.
class QtClipboard final : public Clipboard {
public:
    void setText(std::string_view text) override;
};

}  // namespace Velmorand
