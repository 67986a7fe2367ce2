#include <benchmark/benchmark.h>

#include <string>

#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/engine/SettingsHealth.hpp"
#include "VelmorandCore/support/Json.hpp"

using namespace VelmorandCore;

namespace {

const Date now{800'000'000};

// Full lists, as after weeks of use: 600 unlock samples, 50 mistakes, 20 warning mistakes.
PresenceProfile fullProfile() {
    PresenceProfile profile;
    for (int i = 0; i < 600; ++i) profile.recordUnlock(now - Seconds(600.0 * (600 - i)), -45 - (i * 37 % 30));
    for (int i = 0; i < 50; ++i)
        profile.recordMistake(now - Seconds(3600.0 * (50 - i)), static_cast<std::uint16_t>(i), -70 - i % 7);
    for (int i = 0; i < 20; ++i)
        profile.recordWarningMistake(now - Seconds(3600.0 * (20 - i)), static_cast<std::uint16_t>(i), -66 - i % 5);
    return profile;
}

// What the app asks every second: both ceilings and the settings the engine runs with.
void BM_PerSecondQueries(benchmark::State& state) {
    const auto profile = fullProfile();
    const Settings settings = Settings::macDefault();
    for (auto _ : state) {
        benchmark::DoNotOptimize(profile.lockLevelCeiling(now));
        benchmark::DoNotOptimize(profile.warnLevelCeiling(now));
        benchmark::DoNotOptimize(SettingsHealth::clamp(settings, profile, now));
    }
}
BENCHMARK(BM_PerSecondQueries)->Unit(benchmark::kMicrosecond);

void BM_LockLevelCeiling(benchmark::State& state) {
    const auto profile = fullProfile();
    for (auto _ : state) benchmark::DoNotOptimize(profile.lockLevelCeiling(now));
}
BENCHMARK(BM_LockLevelCeiling)->Unit(benchmark::kMicrosecond);

void BM_WarnLevelCeiling(benchmark::State& state) {
    const auto profile = fullProfile();
    for (auto _ : state) benchmark::DoNotOptimize(profile.warnLevelCeiling(now));
}
BENCHMARK(BM_WarnLevelCeiling)->Unit(benchmark::kMicrosecond);

// A stored profile far past its caps, 600,000 unlock samples, as a damaged or hostile file
// might hold: it loads with only the newest 600 kept, at a cost linear in the file.
void BM_LoadOversizedProfile(benchmark::State& state) {
    constexpr std::size_t stored = 600'000;
    std::string file = R"({"unlockSamples":[)";
    for (std::size_t i = 0; i < stored; ++i) {
        if (i > 0) file += ',';
        file += R"({"at":)" + std::to_string(800'000'000 + i) + R"(,"signal":-55})";
    }
    file += "]}";
    for (auto _ : state) {
        const auto profile = decodeJson<PresenceProfile>(file);
        if (!profile || profile->unlockSamples.size() != PresenceProfile::unlockSampleLimit ||
            profile->unlockSamples.front().at != Date{800'000'000.0 + stored - PresenceProfile::unlockSampleLimit}) {
            state.SkipWithError("the profile did not load with only its newest samples");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_LoadOversizedProfile)->Unit(benchmark::kMillisecond);

}  // namespace
