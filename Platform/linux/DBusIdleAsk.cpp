#include "Platform/linux/DBusIdleAsk.hpp"

#include <QObject>
#include <memory>
#include <utility>

#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

namespace {

// A desktop that takes longer than this to say how long it has seen no input is stuck.
constexpr int replyLimitMs = 5000;

}  // namespace

IdleAsk dbusIdleAsk(QDBusConnection connection, QDBusMessage request,
                    std::function<IdleAnswer(const QDBusMessage& reply)> read) {
    // Owns the watchers of calls still out, so none reports after the ask is gone.
    auto context = std::make_shared<QObject>();
    return [connection = std::move(connection), request = std::move(request), read = std::move(read),
            context](std::function<void(IdleAnswer)> done) mutable {
        callAsync(
            connection, *context, request,
            [read, done = std::move(done)](const QDBusMessage& reply) {
                done(reply.type() == QDBusMessage::ReplyMessage ? read(reply) : IdleAnswer{});
            },
            replyLimitMs);
    };
}

}  // namespace Velmorand
