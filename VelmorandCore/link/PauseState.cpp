#include "VelmorandCore/link/PauseState.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

constexpr Seconds minutesSpan(std::int64_t minutes) { return Seconds(static_cast<double>(minutes) * 60); }

// An ended pause is announced only when it ran this long.
constexpr Seconds endedNoticeMinimum{900};
// Boot times this close belong to the same boot.
constexpr Seconds sameBootTolerance{120};

}  // namespace

void PauseState::start(std::optional<std::int64_t> minutes, bool keepAwake, bool endsWhenBack, PauseInitiator initiator,
                       std::string_view label, Date now) {
    isPaused = true;
    startedAt = now;
    remindedAt.reset();
    this->initiator = initiator;
    this->label = normalizedLabel(label, PauseLimits::labelMaxBytes);
    if (minutes) {
        const std::int64_t length = std::min(std::max<std::int64_t>(*minutes, 1), PauseLimits::maxMinutes(initiator));
        endsAt = now + minutesSpan(length);
    } else {
        endsAt.reset();
    }
    this->keepAwake = keepAwake && minutes;
    this->endsWhenBack = endsWhenBack && minutes;
}

void PauseState::extend(std::int64_t minutes, Date now) {
    if (!hasEndTime()) return;
    const Date wanted = std::max(*endsAt, now) + minutesSpan(minutes);
    endsAt = std::min(wanted, now + minutesSpan(PauseLimits::maxMinutes(initiator)));
}

std::optional<Seconds> PauseState::resume(Date now) {
    if (!isPaused || !startedAt) return std::nullopt;
    const Seconds lasted = now - *startedAt;
    *this = PauseState{};
    return lasted > Seconds(0) ? lasted : Seconds(0);  // NaN becomes 0 too
}

std::optional<std::int64_t> PauseState::minutesLeft(Date now) const {
    if (!hasEndTime()) return std::nullopt;
    return std::max<std::int64_t>(saturatingCast<std::int64_t>(std::ceil((*endsAt - now).count() / 60)), 0);
}

PauseState::Tick PauseState::tick(Date now) {
    if (!isPaused || !startedAt) return Tick::none();
    if (endsAt) return now >= *endsAt ? Tick::expired() : Tick::none();
    const Date reference = remindedAt.value_or(*startedAt);
    const Seconds interval = remindedAt ? PauseLimits::reminderInterval : PauseLimits::firstReminder;
    if (!(now - reference >= interval)) return Tick::none();  // an undefined span is too early
    remindedAt = now;
    return Tick::reminder(saturatingCast<std::int64_t>((now - *startedAt).count() / 60));
}

PauseStatusMessage PauseState::statusMessage(Date now) const {
    return PauseStatusMessage::make({isPaused, minutesLeft(now), keepAwake, endsWhenBack, initiator, label});
}

std::optional<PauseNoticeMessage> PauseState::startedNotice(Date now) const {
    if (!isPaused || initiator == PauseInitiator::phone) return std::nullopt;
    if (initiator == PauseInitiator::mac && !endsAt) return std::nullopt;
    return PauseNoticeMessage::make(
        {PauseNoticeMessage::Kind::started, minutesLeft(now).value_or(0), initiator, label});
}

std::optional<PauseNoticeMessage> PauseState::endedNotice(Seconds pausedFor, PauseInitiator initiator,
                                                          std::string_view label) {
    if (!(pausedFor >= endedNoticeMinimum)) return std::nullopt;
    return PauseNoticeMessage::make({PauseNoticeMessage::Kind::ended,
                                     saturatingCast<std::int64_t>(pausedFor.count() / 60), initiator,
                                     std::string(label)});
}

PauseNoticeMessage PauseState::reminderNotice(std::int64_t minutesPaused) const {
    return PauseNoticeMessage::make({PauseNoticeMessage::Kind::reminder, minutesPaused, initiator, label});
}

Json PauseState::toJson() const {
    Json j = Json::object();
    j["isPaused"] = isPaused;
    json::putOptionalDate(j, "startedAt", startedAt, DateForm::secondsSince2001);
    json::putOptionalDate(j, "endsAt", endsAt, DateForm::secondsSince2001);
    j["keepAwake"] = keepAwake;
    j["endsWhenBack"] = endsWhenBack;
    j["initiator"] = json::enumeration(initiator);
    j["label"] = label;
    json::putOptionalDate(j, "remindedAt", remindedAt, DateForm::secondsSince2001);
    return j;
}

PauseState PauseState::fromJson(const Json& j) {
    return {
        .isPaused = json::readBool(j, "isPaused"),
        .startedAt = json::readOptionalDate(j, "startedAt", DateForm::secondsSince2001),
        .endsAt = json::readOptionalDate(j, "endsAt", DateForm::secondsSince2001),
        .keepAwake = json::readBool(j, "keepAwake"),
        .endsWhenBack = json::readBool(j, "endsWhenBack"),
        .initiator = json::toEnumeration<PauseInitiator>(json::member(j, "initiator")),
        .label = json::readString(j, "label"),
        .remindedAt = json::readOptionalDate(j, "remindedAt", DateForm::secondsSince2001),
    };
}

std::optional<PauseState> SavedPause::restored(Date now, Date currentBootTime) const {
    // A paused state without a start (only a damaged store holds one) could neither be
    // resumed nor expire: locking would stay off for good.
    if (!state.isPaused || !state.startedAt) return std::nullopt;
    if (state.endsAt) {
        if (!(now < *state.endsAt)) return std::nullopt;
        return state;
    }
    const Seconds apart = currentBootTime - bootTime;
    if (!(std::abs(apart.count()) <= sameBootTolerance.count())) return std::nullopt;
    return state;
}

Json SavedPause::toJson() const {
    Json j = Json::object();
    j["state"] = state.toJson();
    j["bootTime"] = json::date(bootTime, DateForm::secondsSince2001);
    return j;
}

SavedPause SavedPause::fromJson(const Json& j) {
    return {PauseState::fromJson(json::member(j, "state")),
            json::toDate(json::member(j, "bootTime"), DateForm::secondsSince2001)};
}

}  // namespace VelmorandCore
