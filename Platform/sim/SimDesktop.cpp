/*
 * Simulated mail, clipboard, file revealer and crash report folder: each action writes a
 * transcript line to the world and keeps what it received for the test to inspect.
 */
#include "Platform/sim/SimDesktop.hpp"

namespace Velmorand {

void SimMailComposer::compose(const MailDraft& draft) {
    // Subject and address are written into the line exactly as given.
    world_.record("mail to " + draft.address + " subject " + draft.subject +
                  (draft.attachment ? " attached " + *draft.attachment : std::string()));
    drafts_.push_back(draft);
}

void SimClipboard::setText(std::string_view text) {
    world_.record("clipboard " + std::to_string(text.size()) + " bytes");
    text_ = text;
}

void SimFileRevealer::reveal(std::string_view path) {
    world_.record("reveal " + std::string(path));
    revealed_.emplace_back(path);
}

std::vector<VelmorandCore::CrashReports::ReportFile> SimCrashReportFolder::list() const {
    std::vector<VelmorandCore::CrashReports::ReportFile> listing;
    // The map's key order makes the listing come out sorted by name.
    for (const auto& [name, file] : files_) listing.push_back({name, file.modified});
    return listing;
}

std::optional<std::string> SimCrashReportFolder::read(std::string_view name) const {
    const auto it = files_.find(name);
    // Nothing is returned for an unknown name, for a file put without bytes, or for one longer
    // than mostBytes.
    if (it == files_.end() || !it->second.bytes || it->second.bytes->size() > mostBytes) return std::nullopt;
    return it->second.bytes;
}

std::string SimCrashReportFolder::path(std::string_view name) const {
    return std::string(folder) + "/" + std::string(name);
}

void SimCrashReportFolder::put(std::string name, VelmorandCore::Date modified, std::optional<std::string> bytes) {
    // Putting a name that already exists replaces its date and bytes.
    files_[std::move(name)] = {modified, std::move(bytes)};
}

}  // namespace Velmorand
