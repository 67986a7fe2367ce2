#pragma once

#include <string>
#include <string_view>

#include "Velmorand/shell/ProblemReportMail.hpp"

namespace Velmorand {

// The settings row that starts a problem report: a button over a caption while idle; while the
// phone's half is being gathered, a progress line with Cancel. The view redraws on
// `isGathering`.
class ProblemReportRow {
public:
    struct Texts {
        std::string button;
        std::string caption;  // plain text: the address in it is no link
        std::string gathering;
        std::string cancel;
    };

    explicit ProblemReportRow(ProblemReportMail& report) : report_(report) {}

    static Texts texts(std::string_view supportMailbox);

    const VelmorandCore::Observable<bool>& isGathering() const { return report_.isGathering(); }
    void emailReport() { report_.start(); }
    void cancel() { report_.cancel(); }

private:
    ProblemReportMail& report_;
};

}  // namespace Velmorand
