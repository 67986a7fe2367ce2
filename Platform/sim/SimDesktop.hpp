#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Clipboard.hpp"
#include "Platform/CrashReportFolder.hpp"
#include "Platform/FileRevealer.hpp"
#include "Platform/MailComposer.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// The default mail app of the simulated desktop: each draft is a line of the transcript and
// is kept for the test. It starts with no mail app.
class SimMailComposer final : public MailComposer {
public:
    explicit SimMailComposer(SimWorld& world) : world_(world) {}

    std::optional<std::string> defaultMailApp() const override { return app_; }
    bool canAttach() const override { return app_ && attaches_; }
    void compose(const MailDraft& draft) override;

    void setDefaultMailApp(std::optional<std::string> desktopId, bool attaches) {
        app_ = std::move(desktopId);
        attaches_ = attaches;
    }
    const std::vector<MailDraft>& drafts() const { return drafts_; }

private:
    SimWorld& world_;
    std::optional<std::string> app_;
    bool attaches_ = false;
    std::vector<MailDraft> drafts_;
};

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

// A crash report folder in memory, under a made-up path. Entries list in name order.
class SimCrashReportFolder final : public CrashReportFolder {
public:
    static constexpr std::string_view folder = "/sim/crashes";

    std::vector<VelmorandCore::CrashReports::ReportFile> list() const override;
    std::optional<std::string> read(std::string_view name) const override;
    std::string path(std::string_view name) const override;

    // A file with its modification date; without bytes it lists but cannot be read.
    void put(std::string name, VelmorandCore::Date modified, std::optional<std::string> bytes);

private:
    struct File {
        VelmorandCore::Date modified;
        std::optional<std::string> bytes;
    };
    std::map<std::string, File, std::less<>> files_;
};

}  // namespace Velmorand
