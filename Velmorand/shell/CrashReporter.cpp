#include "Velmorand/shell/CrashReporter.hpp"

#include <algorithm>
#include <vector>

#include "Velmorand/shell/MailtoLink.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using VelmorandCore::Date;
namespace CrashReports = VelmorandCore::CrashReports;
namespace json = VelmorandCore::json;

namespace {

std::optional<Date> storedDate(const VelmorandCore::KeyValueStore& store, std::string_view key) {
    const auto bytes = store.data(key);
    if (!bytes) return std::nullopt;
    const auto parsed = json::parse(*bytes);
    if (!parsed) return std::nullopt;
    try {
        return json::toDate(*parsed, VelmorandCore::DateForm::secondsSince2001);
    } catch (const VelmorandCore::DecodeError&) {
        return std::nullopt;
    }
}

void storeDate(VelmorandCore::KeyValueStore& store, std::string_view key, Date date) {
    try {
        if (auto bytes = json::dump(json::date(date, VelmorandCore::DateForm::secondsSince2001)))
            store.setData(key, std::move(*bytes));
    } catch (const VelmorandCore::EncodeError&) {
        // A date that is no number is not stored; the old one stands.
    }
}

}  // namespace

CrashReporter::CrashReporter(Ports ports, std::shared_ptr<const CrashReportFolder> folder, std::string supportMailbox)
    : ports_(ports), folder_(std::move(folder)), supportMailbox_(std::move(supportMailbox)) {
    if (!ports_.defaults.data(seenUntilKey)) storeDate(ports_.defaults, seenUntilKey, ports_.clock.wall());
}

void CrashReporter::check(std::function<void()> done) {
    if (!folder_) {
        if (done) ports_.loop.post(lifetime_.guard(std::move(done)));
        return;
    }
    const Date now = ports_.clock.wall();
    const Date seenUntil = storedDate(ports_.defaults, seenUntilKey).value_or(now);
    runInBackground(
        ports_.loop, [folder = folder_, seenUntil, now] { return findNewCrashReport(*folder, seenUntil, now); },
        lifetime_.guard([this, done = std::move(done)](std::optional<Pending> found) {
            pending_.set(std::move(found));
            if (done) done();
        }));
}

void CrashReporter::markSeen() {
    if (const auto& report = pending_.value()) storeDate(ports_.defaults, seenUntilKey, report->modified);
}

void CrashReporter::revealReport() {
    if (const auto& report = pending_.value()) ports_.files.reveal(report->file);
}

void CrashReporter::emailReport() {
    const auto& report = pending_.value();
    if (!report) return;
    const std::string subject = crashMailSubject(report->summary);
    const std::string body = crashMailBody(report->summary);
    if (ports_.mail.canAttach()) {
        ports_.mail.compose({.address = supportMailbox_, .subject = subject, .body = body, .attachment = report->file});
        return;
    }
    ports_.urls.open(mailtoLink(supportMailbox_, subject, body));
    revealReport();
}

std::optional<CrashReporter::Pending> findNewCrashReport(const CrashReportFolder& folder, Date seenUntil, Date now) {
    std::vector<CrashReports::ReportFile> candidates = folder.list();
    while (const auto newest = CrashReports::newestReport(candidates, seenUntil, now)) {
        std::erase_if(candidates, [&](const CrashReports::ReportFile& file) { return file.name == newest->name; });
        const auto text = folder.read(newest->name);
        if (!text || !VelmorandCore::isValidUtf8(*text)) continue;
        if (auto summary = CrashReports::summary(*text, CrashReporter::bundleID))
            return CrashReporter::Pending{folder.path(newest->name), newest->modified, std::move(*summary)};
    }
    return std::nullopt;
}

std::string crashMailSubject(const CrashReports::Summary& summary) {
    return "Velmorand crash report (" + summary.appVersion + ", build " + summary.build + ")";
}

std::string crashMailBody(const CrashReports::Summary& summary) {
    return "Velmorand quit unexpectedly. The crash report is attached.\n\n" + summary.text() + "\n\nWhat I was doing: ";
}

}  // namespace Velmorand
