#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/CrashReportFolder.hpp"
#include "Platform/FileRevealer.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MailComposer.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/UrlOpener.hpp"
#include "VelmorandCore/reports/CrashReports.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Finds, after a launch, the crash report the app left since the user last saw one, and
// offers to mail it to the maker. A report is offered once: the launch marks it seen before
// the prompt opens, and "crashReportSeenUntil" only moves forward.
class CrashReporter {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    static constexpr std::string_view seenUntilKey = "crashReportSeenUntil";
    // The crash handler writes this identifier into each report's header.
    static constexpr std::string_view bundleID = VelmorandCore::CrashReports::appBundleID;

    struct Pending {
        std::string file;  // the report's path
        VelmorandCore::Date modified;
        VelmorandCore::CrashReports::Summary summary;

        bool operator==(const Pending&) const = default;
    };

    struct Ports {
        MainLoop& loop;
        const Clock& clock;
        VelmorandCore::KeyValueStore& defaults;
        MailComposer& mail;
        UrlOpener& urls;
        FileRevealer& files;
    };

    // Without a folder nothing is ever checked. At the first launch the seen-until date is
    // set to now, so reports older than the app's first run are never offered.
    CrashReporter(Ports ports, std::shared_ptr<const CrashReportFolder> folder, std::string supportMailbox);
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    const Observable<std::optional<Pending>>& pending() const { return pending_; }

    // Scans the folder in the background and puts the result, also none, in `pending`;
    // `done` runs after that. Without a folder `done` runs on a later turn, `pending` unchanged.
    void check(std::function<void()> done = {});
    void markSeen();
    void revealReport();
    // With the file attached when the default mail app takes files; otherwise a mailto link
    // without it, and the file shown so the user can attach it by hand.
    void emailReport();

private:
    Ports ports_;
    std::shared_ptr<const CrashReportFolder> folder_;
    std::string supportMailbox_;
    Observable<std::optional<Pending>> pending_;
    Lifetime lifetime_;
};

// The newest readable own report after `seenUntil` in the folder, tried newest first.
std::optional<CrashReporter::Pending> findNewCrashReport(const CrashReportFolder& folder, VelmorandCore::Date seenUntil,
                                                         VelmorandCore::Date now);

// "Velmorand crash report (2.1, build 214)"
std::string crashMailSubject(const VelmorandCore::CrashReports::Summary& summary);
// The summary between a first paragraph and "What I was doing: ", where the user types on.
std::string crashMailBody(const VelmorandCore::CrashReports::Summary& summary);

}  // namespace Velmorand
