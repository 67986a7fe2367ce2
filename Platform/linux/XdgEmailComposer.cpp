/*
 * Opens a mail draft in the desktop's default mail app by running xdg-email with arguments built
 * from the draft. The default app is looked up through GIO's mailto handler, and attachments are
 * offered only when that app's desktop id matches one of the names in mailAppTakesFiles. The
 * default constructor's launcher starts the program detached through QProcess, so compose returns
 * at once; a test can pass its own launcher instead.
 */
#include "Platform/linux/XdgEmailComposer.hpp"

#include <gio/gio.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cctype>

namespace Velmorand {

XdgEmailComposer::XdgEmailComposer()
    : launch_([](const std::string& program, const std::vector<std::string>& arguments) {
          QStringList list;
          for (const auto& argument : arguments) list << QString::fromStdString(argument);
          QProcess::startDetached(QString::fromStdString(program), list);
      }) {}

std::optional<std::string> XdgEmailComposer::defaultMailApp() const {
    // GIO hands back a reference of its own here, which is released below once the id has been
    // copied.
    GAppInfo* app = g_app_info_get_default_for_uri_scheme("mailto");
    if (!app) return std::nullopt;
    const char* id = g_app_info_get_id(app);
    // The id belongs to the app object, so it is copied into a std::string before the unref.
    std::optional<std::string> result = id ? std::optional<std::string>(id) : std::nullopt;
    g_object_unref(app);
    return result;
}

bool XdgEmailComposer::canAttach() const {
    const auto app = defaultMailApp();
    return app && mailAppTakesFiles(*app);
}

void XdgEmailComposer::compose(const MailDraft& draft) { launch_("xdg-email", xdgEmailArguments(draft)); }

bool mailAppTakesFiles(const std::string& desktopId) {
    std::string lower = desktopId;
    // Each char goes through unsigned char because std::tolower is undefined for negative values;
    // the lowered copy lets a mixed-case id still match.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Debian's icedove was Thunderbird under another name.
    return lower.find("thunderbird") != std::string::npos || lower.find("icedove") != std::string::npos;
}

std::vector<std::string> xdgEmailArguments(const MailDraft& draft) {
    // For a draft with an attachment the list is --utf8 --subject S --body B --attach PATH
    // ADDRESS, with the address always last, after every option.
    std::vector<std::string> arguments = {"--utf8", "--subject", draft.subject, "--body", draft.body};
    if (draft.attachment) {
        arguments.push_back("--attach");
        arguments.push_back(*draft.attachment);
    }
    arguments.push_back(draft.address);
    return arguments;
}

}  // namespace Velmorand
