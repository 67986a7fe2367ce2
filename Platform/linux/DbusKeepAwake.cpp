/*
 * Keeps the display awake by pairing, for each hold, a screen-saver Inhibit on the session bus
 * with a logind idle block inhibitor on the system bus. hold() files the entry under a fresh token
 * before it sends both requests. Each reply stores its cookie or descriptor and calls answered(),
 * which reports once both have replied. release() erases the entry and sends UnInhibit for a known
 * cookie. Every call runs under context_, so replies that arrive after this object is destroyed
 * are dropped.
 */
#include "Platform/linux/DbusKeepAwake.hpp"

#include <QDBusMessage>
#include <utility>

#include "Platform/linux/DbusReply.hpp"
#include "Platform/linux/LogindInhibitor.hpp"

namespace Velmorand {

namespace {

const QString appName = QStringLiteral("Velmorand");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService, method);
}

// A reply counts only when it has exactly one argument whose type is uint; anything else, an error
// included, gives nullopt.
std::optional<quint32> cookieOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    const auto& value = reply.arguments().front();
    if (value.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
    return value.toUInt();
}

}  // namespace

DbusKeepAwake::DbusKeepAwake(QDBusConnection system, QDBusConnection session, SystemLog& log)
    : system_(std::move(system)), session_(std::move(session)), log_(log) {}

// release() erases the first entry on each turn, so the loop ends once every hold has been given
// back.
DbusKeepAwake::~DbusKeepAwake() {
    while (!holds_.empty()) release({holds_.begin()->first});
}

KeepAwakeToken DbusKeepAwake::hold(std::string_view reason, std::function<void(bool taken)> taken) {
    const auto token = ++lastToken_;
    // Creating the entry first lets either reply find it, and the report waits there until both
    // replies are in.
    holds_[token].report = std::move(taken);
    const auto why = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));

    auto inhibit = screenSaverCall(QStringLiteral("Inhibit"));
    inhibit << appName << why;
    callAsync(session_, context_, inhibit, [this, token](const QDBusMessage& reply) {
        const auto cookie = cookieOf(reply);
        if (!cookie) {
            note("The screen saver did not keep the display awake: " +
                 (reply.type() == QDBusMessage::ErrorMessage ? errorText(reply) : "it gave no cookie"));
        }
        const auto found = holds_.find(token);
        if (found == holds_.end()) {
            if (cookie) unInhibit(*cookie);  // released while the call was under way
            return;
        }
        found->second.cookie = cookie;
        answered(token, cookie.has_value());
    });

    takeLogindInhibitor(system_, {"idle", appName, why, "block"}, context_, [this, token](LogindInhibitor inhibitor) {
        if (!inhibitor.taken()) note("logind did not keep the session from idling: " + inhibitor.error);
        const auto found = holds_.find(token);
        // A released hold's descriptor closes as the answer goes.
        if (found == holds_.end()) return;
        // Held in the entry, the descriptor keeps logind's block until the entry is erased.
        found->second.inhibitor = std::move(inhibitor.fd);
        answered(token, inhibitor.taken());
    });
    return {token};
}

void DbusKeepAwake::answered(std::uint64_t token, bool tookHold) {
    auto& hold = holds_.at(token);
    // Either source granting is enough: the hold is reported taken if any reply said yes.
    hold.taken = hold.taken || tookHold;
    // The report runs once, after the last reply; std::exchange clears it before the call.
    if (--hold.unanswered > 0 || !hold.report) return;
    // Last, as the report may release the hold.
    std::exchange(hold.report, nullptr)(hold.taken);
}

void DbusKeepAwake::release(KeepAwakeToken token) {
    const auto found = holds_.find(token.value);
    if (found == holds_.end()) return;
    if (found->second.cookie) unInhibit(*found->second.cookie);
    holds_.erase(found);  // closes the inhibitor's descriptor
}

void DbusKeepAwake::unInhibit(quint32 cookie) {
    auto call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    // The reply is only logged, and a failed UnInhibit changes no state here.
    callAsync(session_, context_, call, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            note("The screen saver did not take its hold back: " + errorText(reply));
        }
    });
}

void DbusKeepAwake::note(const std::string& text) { log_.info("velmorand", "power", text); }

}  // namespace Velmorand
