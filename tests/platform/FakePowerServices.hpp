#pragma once

#include <sys/types.h>

#include <QString>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SystemLog.hpp"
#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// What a backend under test told the system log, one text per line.
class LogLines final : public SystemLog {
public:
    void info(std::string_view, std::string_view, std::string_view text) override { lines.emplace_back(text); }
    bool has(std::string_view text) const;
    std::vector<std::string> lines;
};

// The arguments of each call of `method` that a dbusmock service on `path` logged.
QList<QVariantList> mockCalls(PrivateBus& bus, const QString& service, const QString& path, const QString& method);

// One row of logind's ListInhibitors.
struct Inhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
    bool operator==(const Inhibitor&) const = default;
};

// dbusmock's logind on the private bus. Its Inhibit hands out one end of a pipe and lists the
// inhibitor until every copy of that end is closed, so ListInhibitors shows whether we closed ours.
class FakeLogind {
public:
    explicit FakeLogind(PrivateBus& bus);
    bool running() const { return pid_.has_value(); }

    std::vector<Inhibitor> inhibitors();
    // Those of one mode ("delay", "block") taken by Velmorand.
    std::vector<Inhibitor> ours(const std::string& mode);
    std::size_t inhibitCallCount();
    void prepareForSleep(bool starting) { emitManagerSignal("PrepareForSleep", starting); }
    void prepareForShutdown(bool starting) { emitManagerSignal("PrepareForShutdown", starting); }
    // Inhibit answers with an error from now on.
    void refuseInhibitors();

private:
    void emitManagerSignal(const QString& name, bool starting);

    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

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
