#include "Platform/sim/SimDesktop.hpp"

namespace Velmorand {

void SimClipboard::setText(std::string_view text) {
    world_.record("clipboard " + std::to_string(text.size()) + " bytes");
    text_ = text;
}

void SimFileRevealer::reveal(std::string_view path) {
    world_.record("reveal " + std::string(path));
    revealed_.emplace_back(path);
}

}  // namespace Velmorand
