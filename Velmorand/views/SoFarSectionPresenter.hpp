#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/reports/UsageCopy.hpp"

namespace Velmorand {

// The settings' "Stats" section: what the app has done so far, from the usage summary, over a
// privacy note. Before the first automatic lock there is no section at all.
struct SoFarSectionPresenter {
    struct Content {
        std::string_view header;
        std::vector<VelmorandCore::UsageCopy::Row> rows;
        std::string_view privacyNote;

        bool operator==(const Content&) const = default;
    };
    static std::optional<Content> content(const VelmorandCore::UsageSummary& summary);
};

}  // namespace Velmorand
