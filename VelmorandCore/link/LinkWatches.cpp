#include "VelmorandCore/link/LinkWatches.hpp"

namespace VelmorandCore {

WriteChannelWatch::Action WriteChannelWatch::step(bool missing, bool mayReconnect, Uptime now) {
    if (!missing) {
        missingSince.reset();
        return Action::nothing();
    }
    if (!missingSince) missingSince = now;
    const Seconds missingFor = now - *missingSince;
    if (missingFor < firstLookAfter || now - lastLook < lookInterval) return Action::nothing();
    lastLook = now;
    if (missingFor >= reconnectAfter && mayReconnect) {
        missingSince.reset();
        return Action::reconnect();
    }
    return Action::lookAgain(missingFor);
}

bool SilentLinkWatch::step(bool silent, Uptime now) {
    if (!silent) {
        silentSince.reset();
        return false;
    }
    if (!silentSince) silentSince = now;
    if (now - *silentSince < silentLimit || now - lastReconnect < reconnectSpacing) return false;
    lastReconnect = now;
    silentSince.reset();
    return true;
}

bool PairingRefusals::note(bool refusedAtOnce, Seconds secondsSinceRead) {
    if (refusedAtOnce && secondsSinceRead < quickRefusal) {
        ++count;
        return count <= refusedAfter;
    }
    return false;
}

bool UnreachableWatch::step(bool reachable, bool watching, Uptime now) {
    if (!watching || reachable) {
        since.reset();
        return false;
    }
    if (!since) since = now;
    return now - *since >= limit;
}

}  // namespace VelmorandCore
