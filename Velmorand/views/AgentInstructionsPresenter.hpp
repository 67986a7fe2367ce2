#pragma once

#include <string>
#include <string_view>

#include "Platform/Clipboard.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// The block that tells scripts and coding agents how to pause locking, and its Copy button,
// which reads "Copied" for a while after each copy.
class AgentInstructionsPresenter {
public:
    // On the continuous clock: a sleep right after a copy does not leave "Copied" behind.
    static constexpr VelmorandCore::Seconds copiedFor{2};

    struct Texts {
        std::string_view heading;
        std::string_view intro;
        std::string_view block;  // the same in every language: the agent reads it
    };
    static Texts texts();

    AgentInstructionsPresenter(MainLoop& loop, Clipboard& clipboard) : loop_(loop), clipboard_(clipboard) {}
    AgentInstructionsPresenter(const AgentInstructionsPresenter&) = delete;
    AgentInstructionsPresenter& operator=(const AgentInstructionsPresenter&) = delete;

    const VelmorandCore::Observable<bool>& copied() const { return copied_; }
    std::string_view buttonTitle() const;

    // Each copy ends "Copied" on its own timer, so the first copy's end wins over a later one.
    void copy();

private:
    MainLoop& loop_;
    Clipboard& clipboard_;
    VelmorandCore::Observable<bool> copied_{false};
    Lifetime lifetime_;
};

}  // namespace Velmorand
