#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/KeepAwake.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The two ways automatic locking stands aside: a pause (timed or open-ended, from the
// computer, the phone or another app) and the trusted network's hold. Either one puts the
// engine in its paused phase; it resumes only when neither remains. A timed pause keeps the
// display awake, and every pause is stored so that it survives a restart of the app.
class LockPauses {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    static constexpr std::string_view savedPauseKey = "savedPause";
    static constexpr std::string_view keepAwakeReason = "Velmorand is paused";
    // How often a running pause checks its end and its reminders, on the continuous clock.
    static constexpr VelmorandCore::Seconds checkInterval{5};

    struct Ports {
        Clock& clock;
        MainLoop& loop;
        KeepAwake& keepAwake;
        VelmorandCore::KeyValueStore& defaults;
        VelmorandCore::ProximityMonitor& monitor;
        Diagnostics& diagnostics;
        StatusTimeFormatter endTimeText;             // the end of a restored pause
        std::function<void(std::string_view)> note;  // a line of the debug log
    };

    explicit LockPauses(Ports ports);
    ~LockPauses();
    LockPauses(const LockPauses&) = delete;
    LockPauses& operator=(const LockPauses&) = delete;

    const Observable<VelmorandCore::PauseState>& pause() const { return pause_; }
    const Observable<bool>& isHeldByNetwork() const { return isHeldByNetwork_; }

    // Replaces a running pause. Minutes none: until turned off. Every timed pause keeps the
    // display awake, whoever started it.
    void startPause(std::optional<std::int64_t> minutes, VelmorandCore::PauseInitiator initiator,
                    std::string_view label, bool endsWhenBack);
    // Only a timed pause moves its end.
    void extendPause(std::int64_t minutes);
    // `onItsOwn` only at expiry; only then does the phone hear of the end.
    void endPause(bool onItsOwn);
    // Once at launch: puts back the stored pause when it still applies, and removes it otherwise.
    void restorePause();
    // Each tick: an ends-when-back pause ends once the phone has stayed connected and near for
    // the engine's arm delay without a break.
    void endPauseWhenBack(VelmorandCore::Uptime now);
    // `router`: the router's address, when known.
    void setNetworkHold(bool held, const std::optional<std::string>& router);

    // A notice for the phone: started, ended on its own, or a reminder.
    VelmorandCore::Callback<void(const VelmorandCore::PauseNoticeMessage&)> onPauseNotice;

private:
    void updateKeepAwake();
    void savePause();
    void schedulePauseTask();
    void checkPause();
    void notice(const std::optional<VelmorandCore::PauseNoticeMessage>& message);
    // The boot time in whole seconds, as stored beside a pause.
    std::optional<VelmorandCore::Date> bootTime() const;

    Ports ports_;
    Observable<VelmorandCore::PauseState> pause_;
    Observable<bool> isHeldByNetwork_{false};
    std::optional<VelmorandCore::Uptime> backNearSince_;
    std::optional<TimerId> pauseTask_;
    KeepAwakeToken awake_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
