#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "VelmorandCore/engine/FastDropState.hpp"
#include "VelmorandCore/engine/IdleLockState.hpp"
#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/engine/SensitivityLearning.hpp"
#include "VelmorandCore/support/Date.hpp"

// One-line renderings of the learned state for a problem report: the type's name and every
// stored field, nested values the same way, as "Type(field: value, …)". An absent value is
// "none", a list is "[…]", a date ISO-8601 in UTC. Unlike the JSON codec, a number that
// cannot be stored still renders: as "?", so a broken value shows instead of hiding the rest.
namespace Velmorand::ReportDump {

// Past this many characters a dump is cut and ends in "…".
inline constexpr std::size_t maxLength = 700;

std::string number(double value);
std::string date(VelmorandCore::Date value);
// The first `maxLength` characters (code points) and "…", or the whole text when it fits.
std::string cut(std::string text);

std::string of(const VelmorandCore::SensitivityLearning& value);
std::string of(const VelmorandCore::PresenceProfile& value);
std::string of(const VelmorandCore::FastDropState& value);
std::string of(const VelmorandCore::IdleLockState& value);

}  // namespace Velmorand::ReportDump
