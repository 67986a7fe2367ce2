#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "Platform/SystemLog.hpp"

namespace Velmorand {

// The name the user gave the computer, as systemd-hostnamed keeps it: org.freedesktop.hostname1's
// PrettyHostname on the system bus, asked for once without waiting and then kept up to date
// from its change signals. Empty until known, and when none is set.
class PrettyHostname {
public:
    PrettyHostname(QDBusConnection systemBus, SystemLog& log);
    ~PrettyHostname();
    PrettyHostname(const PrettyHostname&) = delete;
    PrettyHostname& operator=(const PrettyHostname&) = delete;

    const std::string& value() const;

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace Velmorand
