#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace VelmorandCore {

std::string_view explanation(HeadsUpIssue issue) {
    switch (issue) {
        case HeadsUpIssue::noConnection: return "no connection to the iPhone";
        case HeadsUpIssue::notReady: return "the connection to the iPhone was not ready";
        case HeadsUpIssue::tooOld: return "the iPhone's app is too old";
        case HeadsUpIssue::noticeOff: return "the notice is switched off";
    }
    return {};
}

}  // namespace VelmorandCore
