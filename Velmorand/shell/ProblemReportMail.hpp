#pragma once

#include <functional>
#include <string>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/RandomSource.hpp"
#include "Platform/ReportFiles.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "VelmorandCore/reports/ReportRedactor.hpp"
#include "VelmorandCore/reports/ReportSession.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// A written report file, ready to be sent: what delivery hands to the mail app.
struct FiledReport {
    std::string path;
    std::string text;      // the whole report, as in the file
    std::string subject;   // "Velmorand problem report (Mac …, iPhone …)"
    std::string versions;  // both sides' version line; may be empty
    bool operator==(const FiledReport&) const = default;
};

// Drives a problem report: fetches the phone's half over the link, answers the phone's own
// requests for this computer's half, and files the finished report for delivery. The
// exchange itself is the core's ReportSession; this carries out its effects.
class ProblemReportMail {
public:
    struct Ports {
        const Clock& clock;
        RandomSource& random;
        ReportFiles& files;
        Diagnostics& diagnostics;
        PhoneScanner& scanner;
        // This computer's half as it is now, and the redactor of the whole report.
        std::function<VelmorandCore::ReportSection()> macHalf;
        std::function<VelmorandCore::ReportRedactor()> redactor;
        std::function<std::string()> timeZoneID;  // the user's zone, for the report's times
    };

    // Sweeps the report files of earlier runs and takes over the scanner's report callbacks;
    // its one-second handler runs after the one installed before.
    explicit ProblemReportMail(Ports ports);
    ProblemReportMail(const ProblemReportMail&) = delete;
    ProblemReportMail& operator=(const ProblemReportMail&) = delete;

    // A report the user started is waiting for the phone's half.
    const VelmorandCore::Observable<bool>& isGathering() const { return isGathering_; }

    void start();
    void cancel();
    void receive(const VelmorandCore::ReportPacket& packet);
    void linkEnded();
    void tick();
    void handle(const VelmorandCore::ReportEffects& effects);

    // The report's file is written; delivery takes it from here.
    VelmorandCore::Callback<void(const FiledReport&)> onFiled;

private:
    void send(const VelmorandCore::ReportPacket& packet);
    void sendOwnHalf(std::uint32_t id);
    void finished(const VelmorandCore::ReportOutcome& outcome);
    void file(const VelmorandCore::ReportOutcome& outcome);
    std::int64_t chunkSize();

    Ports ports_;
    VelmorandCore::Observable<bool> isGathering_{false};
    VelmorandCore::ReportSession session_;
    Lifetime lifetime_;  // the scanner's callbacks check it
};

}  // namespace Velmorand
