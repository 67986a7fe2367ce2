/*
 * Replaces every carriage return and line feed with a blank, so the text stays on one line.
 */
#include "Platform/SystemLog.hpp"

namespace Velmorand {

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (auto& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return line;
}

}  // namespace Velmorand
