/*
 * Takes and gives back keep-awake holds by pairing two asynchronous requests for each hold: a
 * screen-saver Inhibit on the session bus and a logind idle block inhibitor on the system bus.
 * hold() files an entry in holds_ under a fresh token, then sends both requests. Each reply stores
 * what it got, a cookie or a descriptor, and calls answered(), which reports once both have
 * replied. release() erases the entry and sends UnInhibit when a cookie is known. A reply for a
 * token no longer in holds_ gives its grant straight back. Inhibit and logind replies outlive this
 * object through untilReply() contexts, and lifetime_ tells them whether it is still there.
 */
#include "Platform/linux/DBusKeepAwake.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <utility>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"
#include "Platform/linux/LogindInhibitor.hpp"

namespace Velmorand {

namespace {

const QString appName = QStringLiteral("Velmorand");

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(screenSaver::freedesktopService, screenSaver::freedesktopPath,
                                          screenSaver::freedesktopService, method);
}

// Only a reply with exactly one argument of D-Bus type uint counts as a cookie; an error, a
// time-out or any other shape gives nullopt.
std::optional<quint32> cookieOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    return dbusValue<uint>(reply.arguments().front());
}

QDBusMessage unInhibitCall(quint32 cookie) {
    auto call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    return call;
}

// The context of an Inhibit call: it lives until the reply, not with the keep-awake, so a hold
// granted after the keep-awake has gone is still given back. The application's loop ends it.
QObject& untilReply() { return *new QObject(QCoreApplication::instance()); }

}  // namespace

DBusKeepAwake::DBusKeepAwake(QDBusConnection system, QDBusConnection session, SystemLog& log)
    : system_(std::move(system)), session_(std::move(session)), log_(log) {}

// release() erases the first entry on each turn, so the loop ends once every hold has given back
// its cookie and closed its descriptor.
DBusKeepAwake::~DBusKeepAwake() {
    while (!holds_.empty()) release({holds_.begin()->first});
}

KeepAwakeToken DBusKeepAwake::hold(std::string_view reason, std::function<void(bool taken)> taken) {
    const auto token = ++lastToken_;
    // The entry exists before either call goes out, so a reply finds it unless release() has run
    // in between.
    holds_[token].report = std::move(taken);
    const auto why = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));

    auto inhibit = screenSaverCall(QStringLiteral("Inhibit"));
    inhibit << appName << why;
    auto& inhibitContext = untilReply();
    // The lambda copies session_ so it can still send UnInhibit after this object has gone.
    callAsync(session_, inhibitContext, inhibit,
              [this, alive = lifetime_.witness(), session = session_, token,
               context = &inhibitContext](const QDBusMessage& reply) {
                  // The context has done its job once the reply is here; deleteLater is used
                  // because this runs from the finished signal of a watcher that the context owns.
                  context->deleteLater();
                  const auto cookie = cookieOf(reply);
                  if (!alive.alive()) {
                      if (cookie) session.send(unInhibitCall(*cookie));  // nobody left to hear the answer
                      return;
                  }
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
                  // This counts as one of the two answers; a missing cookie still counts, as not
                  // taken.
                  answered(token, cookie.has_value());
              });

    auto& logindContext = untilReply();
    takeLogindInhibitor(
        system_, {"idle", appName, why, "block"}, logindContext,
        [this, alive = lifetime_.witness(), token, context = &logindContext](LogindInhibitor inhibitor) {
            context->deleteLater();
            // A released hold's descriptor closes as the answer goes.
            if (!alive.alive()) return;
            if (!inhibitor.taken()) {
                note("logind did not keep the session from idling: " + inhibitor.error);
            }
            const auto found = holds_.find(token);
            if (found == holds_.end()) return;
            // Held in the entry, the descriptor keeps logind's block in force until the entry is
            // erased.
            found->second.inhibitor = std::move(inhibitor.fd);
            answered(token, inhibitor.taken());
        });
    return {token};
}

void DBusKeepAwake::answered(std::uint64_t token, bool tookHold) {
    auto& hold = holds_.at(token);
    // Either source saying yes makes the hold taken; for example, Inhibit refused and logind
    // granted reports true.
    hold.taken = hold.taken || tookHold;
    // unanswered starts at 2, so the report waits for the second reply, and a report that has
    // already run is not run again.
    if (--hold.unanswered > 0 || !hold.report) return;
    // Last, as the report may release the hold.
    std::exchange(hold.report, nullptr)(hold.taken);
}

void DBusKeepAwake::release(KeepAwakeToken token) {
    const auto found = holds_.find(token.value);
    if (found == holds_.end()) return;
    if (found->second.cookie) unInhibit(*found->second.cookie);
    holds_.erase(found);  // closes the inhibitor's descriptor
}

// This uses context_, so UnInhibit replies that arrive after this object has gone are dropped
// unheard, though the call itself is already sent.
void DBusKeepAwake::unInhibit(quint32 cookie) {
    callAsync(session_, context_, unInhibitCall(cookie), [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            note("The screen saver did not take its hold back: " + errorText(reply));
        }
    });
}

void DBusKeepAwake::note(const std::string& text) { log_.info(logSubsystem, "power", text); }

}  // namespace Velmorand
