#include "Velmorand/shell/CrashPrompt.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

CrashPrompt::Texts CrashPrompt::texts() {
    using VelmorandCore::localized;
    // The report holds the versions and a trace, no hardware model: the text says only that.
    return {
        .headline = std::string(localized("Velmorand quit unexpectedly")),
        .explanation = std::string(
            localized("Sorry about that. Sending the crash report helps us fix it. It holds the versions of Velmorand "
                      "and Linux and a technical trace of what Velmorand was doing, and none of your files or screen. "
                      "It opens as an email you can read before sending. Nothing is sent otherwise.")),
        .email = std::string(localized("Email report…")),
        .show = std::string(localized("Show report")),
        .notNow = std::string(localized("Not now")),
    };
}

void CrashPrompt::emailReport() {
    reporter_.emailReport();
    close_();
}

}  // namespace Velmorand
