/*
 * Grants or refuses keep-awake holds under increasing tokens and answers each one on a later loop
 * turn; a release made before that turn cancels the answer.
 */
#include "Platform/sim/SimKeepAwake.hpp"

#include <utility>

namespace Velmorand {

KeepAwakeToken SimKeepAwake::hold(std::string_view reason, std::function<void(bool taken)> taken) {
    const KeepAwakeToken token{++lastToken_};
    world_.record("keep awake: hold (" + oneLine(reason) + ")" + (refusing_ ? " refused" : ""));
    // A refused hold still gets a token and a false answer, but it is not held, so isHolding is
    // unaffected.
    if (!refusing_) held_.emplace(token.value, reason);
    unanswered_.emplace(token.value, std::move(taken));
    // The answer is fixed when the hold is made, so a later refuseHolds call does not change it.
    world_.loop().post(lifetime_.guard([this, token, taken = !refusing_] {
        const auto found = unanswered_.find(token.value);
        if (found == unanswered_.end()) return;  // released before the answer
        auto answer = std::move(found->second);
        unanswered_.erase(found);
        if (answer) answer(taken);
    }));
    return token;
}

void SimKeepAwake::release(KeepAwakeToken token) {
    // Releasing a refused token only cancels its answer and writes no line.
    unanswered_.erase(token.value);
    const auto found = held_.find(token.value);
    if (found == held_.end()) return;
    world_.record("keep awake: release (" + oneLine(found->second) + ")");
    held_.erase(found);
}

}  // namespace Velmorand
