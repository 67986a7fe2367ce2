#pragma once

#include <string>
#include <vector>

#include "Platform/Clipboard.hpp"
#include "Platform/FileRevealer.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// Keeps the text for the test and writes its size into the transcript: a report is too long
// for a transcript line.
class SimClipboard final : public Clipboard {
public:
    explicit SimClipboard(SimWorld& world) : world_(world) {}
    void setText(std::string_view text) override;
    const std::string& text() const { return text_; }

private:
    SimWorld& world_;
    std::string text_;
};

// Records each revealed path in the transcript and keeps them for the test.
class SimFileRevealer final : public FileRevealer {
public:
    explicit SimFileRevealer(SimWorld& world) : world_(world) {}
    void reveal(std::string_view path) override;
    const std::vector<std::string>& revealed() const { return revealed_; }

private:
    SimWorld& world_;
    std::vector<std::string> revealed_;
};

}  // namespace Velmorand
