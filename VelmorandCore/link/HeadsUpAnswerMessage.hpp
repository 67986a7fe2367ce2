#pragma once

#include <cstdint>
#include <optional>

namespace VelmorandCore {

// The phone's answer to a heads-up warning.
struct HeadsUpAnswerMessage {
    enum class Answer : std::uint8_t {
        lockNow = 1,
        stillHere = 2,
        pause = 3,
        dontLockThisTime = 4,
    };

    static std::optional<Answer> answerFromRaw(std::uint8_t raw) {
        if (raw < 1 || raw > 4) return std::nullopt;
        return static_cast<Answer>(raw);
    }

    // The computer's protocol version the phone needs before it may send this answer.
    static constexpr int minimumPeerVersion(Answer answer) { return answer == Answer::dontLockThisTime ? 7 : 6; }
};

}  // namespace VelmorandCore
