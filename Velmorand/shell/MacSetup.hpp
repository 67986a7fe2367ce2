#pragma once

#include <optional>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "VelmorandCore/reports/SetupGate.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// First-run setup on the computer: whether it is finished (the one stored value), the start at
// login choice of its last page, and since when the computer looks for the phone and pairs with
// it. The step follows the link and is worked out on every ask. A ticker runs once a second for
// the whole process: it keeps pairing going while setup is unfinished and does nothing after.
class MacSetup {
public:
    static constexpr std::string_view finishedKey = "setupFinished";
    static constexpr VelmorandCore::Seconds tickInterval{1};

    struct Ports {
        const Clock& clock;
        MainLoop& loop;
        VelmorandCore::KeyValueStore& defaults;
        PhoneScanner& scanner;
        Preferences& preferences;
    };

    explicit MacSetup(Ports ports);
    ~MacSetup();
    MacSetup(const MacSetup&) = delete;
    MacSetup& operator=(const MacSetup&) = delete;

    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    const Observable<bool>& finished() const { return finished_; }
    const Observable<bool>& startAtLogin() const { return startAtLogin_; }
    // On the uptime clock, so that a step of the wall clock never makes a hint show at once.
    const Observable<VelmorandCore::Uptime>& lookingSince() const { return lookingSince_; }
    const Observable<std::optional<VelmorandCore::Uptime>>& pairingSince() const { return pairingSince_; }

    // The checkbox of the last page; applied only by `finish`.
    void setStartAtLogin(bool value) { startAtLogin_.set(value); }
    // Looking starts again from now, and the slow-looking hints with it.
    void restartLooking();

    // How long looking and the current pairing step have lasted.
    VelmorandCore::Seconds lookingFor() const { return ports_.clock.uptime() - lookingSince_.value(); }
    std::optional<VelmorandCore::Seconds> pairingFor() const;

    VelmorandCore::MacSetupStep step() const;
    VelmorandCore::SetupBluetooth bluetoothGate() const;
    void tick();
    void allowBluetooth();
    void finish();
    void startOver();

private:
    Ports ports_;
    Observable<bool> finished_{false};
    Observable<bool> startAtLogin_{true};
    Observable<VelmorandCore::Uptime> lookingSince_;
    Observable<std::optional<VelmorandCore::Uptime>> pairingSince_;
    TimerId ticker_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
