#pragma once

#include <optional>
#include <string>

namespace Velmorand {

// A new message for the user to read, change and send; nothing is ever sent unseen.
struct MailDraft {
    std::string address;
    std::string subject;
    std::string body;
    std::optional<std::string> attachment;  // a file's path

    bool operator==(const MailDraft&) const = default;
};

// The user's default mail app.
class MailComposer {
public:
    virtual ~MailComposer() = default;
    // The default mail app's desktop id; none when no app handles mailto links.
    virtual std::optional<std::string> defaultMailApp() const = 0;
    // Whether the default mail app takes a file with a new message.
    virtual bool canAttach() const = 0;
    // Opens the draft in the default mail app and returns at once.
    virtual void compose(const MailDraft& draft) = 0;
};

}  // namespace Velmorand
