#pragma once

#include <sys/types.h>

#include <QString>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

#include "platform/FakeLogind.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// The session's org.freedesktop.ScreenSaver, made from dbusmock: Inhibit hands out cookies
// 1, 2, 3… and UnInhibit takes one back. HeldCookies, a method of the fake alone, lists the rest.
class FakeScreenSaver {
public:
    explicit FakeScreenSaver(PrivateBus& bus);
    bool running() const { return pid_.has_value(); }

    std::vector<unsigned> heldCookies();
    // The arguments of each Inhibit call, joined by " | ".
    std::vector<std::string> inhibitCalls();
    std::vector<unsigned> unInhibitCalls();
    // Inhibit answers with an error from now on.
    void refuseInhibit();

private:
    void addMethod(const QString& name, const QString& in, const QString& out, const QString& code);

    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

}  // namespace Velmorand::test
