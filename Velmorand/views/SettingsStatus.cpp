/*
 * Decides the phone section's status line from a snapshot of facts, and gives the phone's display
 * name. settingsStatusLine tries its rules in order and returns at the first match. Each result
 * carries a tone, a text and whether a progress indicator shows.
 */
#include "Velmorand/views/SettingsStatus.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using Link = PhoneScanner::Link;
using Tone = PhoneStatus::Tone;
using LinkState = VelmorandCore::MacLinkLiveness::State;
using VelmorandCore::localized;
using VelmorandCore::localizedFormat;
using VelmorandCore::Phase;

namespace {

// progress defaults to false; only the connecting line can turn it on.
PhoneStatus line(Tone tone, std::string text, bool progress = false) {
    return PhoneStatus{.tone = tone, .text = std::move(text), .showsProgress = progress};
}

}  // namespace

PhoneStatus settingsStatusLine(const SettingsStatusFacts& facts) {
    const std::string_view name = facts.phoneName;
    // These three link states mean Bluetooth itself cannot be used, so they are checked before
    // anything else.
    if (facts.link == Link::bluetoothOff || facts.link == Link::unauthorized || facts.link == Link::unsupported) {
        return line(Tone::attention, PhoneStatus::linkLine(facts.link, name));
    }
    // Attention from the menu-bar glyph inputs comes next, ahead of pause and network hold.
    if (auto attention = PhoneStatus::attentionLine(facts.glyph)) return line(Tone::attention, std::move(*attention));
    if (facts.isPaused) return line(Tone::idle, std::string(localized("Velmorand is paused")));
    if (facts.heldByNetwork) return line(Tone::idle, std::string(localized("Velmorand isn’t locking on this network")));
    // When nothing is paired, cantReach is ignored and the notPaired line below is used instead.
    if (facts.cantReach && facts.link != Link::notPaired) {
        return line(
            Tone::attention,
            localizedFormat("Can’t reach %@. Open Velmorand on it, or forget it in Settings and pair again.", {name}));
    }
    if (facts.link == Link::notPaired) return line(Tone::idle, PhoneStatus::linkLine(facts.link, name));
    if (facts.link == Link::connected) {
        // Until liveness is confirmed, the line reads as connecting. Progress shows in every such
        // state except unresponsive, which gives the same text without a spinner.
        if (facts.linkState != LinkState::confirmed) {
            return line(Tone::working, localizedFormat("Connecting to %@…", {name}),
                        facts.linkState != LinkState::unresponsive);
        }
        // Each phase returns its own line; a paused phase reads the same as the explicit pause
        // above.
        switch (facts.phase) {
            case Phase::armed: return line(Tone::ready, localizedFormat("Locks when you walk away with %@", {name}));
            case Phase::grace:
                return line(Tone::working, std::string(localized("You just unlocked. Locking resumes in a moment…")));
            case Phase::paused: return line(Tone::idle, std::string(localized("Velmorand is paused")));
            case Phase::disarmed:
                return line(Tone::working, localizedFormat("Connected to %@, getting ready…", {name}));
        }
    }
    // Any other link, such as scanning or connecting, shows the link's own line in the working
    // tone.
    return line(Tone::working, PhoneStatus::linkLine(facts.link, name));
}

std::string phoneDisplayName(const std::optional<std::string>& stored) {
    // An empty stored name counts as none and falls back to "iPhone".
    return stored && !stored->empty() ? *stored : std::string(localized("iPhone"));
}

}  // namespace Velmorand
