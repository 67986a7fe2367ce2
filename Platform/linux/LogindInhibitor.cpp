/*
 * Asks logind's manager for an inhibitor with one asynchronous Inhibit call, passing what, who,
 * why and mode in that order, and turns the reply into a LogindInhibitor. An error reply becomes
 * its error text, and a reply without a valid descriptor becomes a fixed error. Otherwise the
 * result is the descriptor, which holds the inhibitor.
 */
#include "Platform/linux/LogindInhibitor.hpp"

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

void takeLogindInhibitor(QDBusConnection& system, const LogindInhibitRequest& request, QObject& context,
                         std::function<void(LogindInhibitor)> done) {
    auto call = QDBusMessage::createMethodCall(logind::service, logind::managerPath, logind::managerInterface,
                                               QStringLiteral("Inhibit"));
    call << request.what << request.who << request.why << request.mode;
    callAsync(system, context, call, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            done({{}, errorText(reply)});
            return;
        }
        const auto arguments = reply.arguments();
        // An empty argument list gives an invalid descriptor, which is caught just below.
        auto fd = arguments.isEmpty() ? QDBusUnixFileDescriptor() : arguments.front().value<QDBusUnixFileDescriptor>();
        if (!fd.isValid()) {
            done({{}, "logind answered without a file descriptor"});
            return;
        }
        done({std::move(fd), {}});
    });
}

}  // namespace Velmorand
