/*
 * Runs reads and notification subscriptions of one connected device's characteristics through
 * BlueZ's GattCharacteristic1 calls, bonding first when the device is not Paired. Every
 * characteristic with a read under way or notifications on has a Watched entry keyed by its object
 * path, which readAnswered and valueChanged share to tell a read's echo from real notifications.
 * Each callback carries the link number from when it was made and is dropped once device_.link()
 * moves on, while linkEnded clears all state. Values reach the delegate only through onThisLink,
 * so none outlives its link.
 */
#include "Platform/linux/BlueZReads.hpp"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "Platform/linux/BlueZAgent.hpp"
#include "Platform/linux/BlueZCall.hpp"

namespace Velmorand {

void BlueZReads::read(const BleCharacteristic& characteristic) {
    const auto path = device_.devicePath();
    // Reads need a live link and a device object; without them the request is dropped and nothing
    // is reported.
    if (!device_.onLink() || !path) return;
    if (!device_.deviceFlag(QStringLiteral("Paired"))) {
        bondThenRead(characteristic);
        return;
    }
    issueRead(characteristic);
}

void BlueZReads::bondThenRead(const BleCharacteristic& characteristic) {
    readsAfterBond_.push_back(characteristic);
    // Later reads only join the queue: one Pair serves them all.
    if (std::exchange(bonding_, true)) return;
    device_.central()->agent().registerThen(lifetime_.guard([this, link = device_.link()](bool registered) {
        auto* central = device_.central();
        // If the link ended while the agent registered, linkEnded has already cleared the queued
        // reads and the bonding flag.
        if (!central || device_.link() != link) return;
        const auto path = device_.devicePath();
        // Unregistered, BlueZ would ask the desktop's default agent instead of ours.
        if (!registered || !path) {
            bonded(false);
            return;
        }
        auto& agent = central->agent();
        agent.startBonding(*path);
        central->call(bluez::methodCall(*path, bluez::deviceInterface, QStringLiteral("Pair")),
                      [this, alive = lifetime_.witness(), link, &agent, path = *path](const QDBusMessage& reply) {
                          // Replies die with the central, and the agent with it.
                          agent.endBonding(path);
                          // A reply of an ended link is not this link's.
                          if (!alive.alive() || !device_.central() || device_.link() != link) return;
                          // AlreadyExists means the device is bonded already, which counts as
                          // success.
                          const bool ok =
                              !isError(reply) || reply.errorName() == QLatin1String("org.bluez.Error.AlreadyExists");
                          if (!ok) {
                              device_.central()->log("bonding failed: " + reply.errorName().toStdString() + " " +
                                                     reply.errorMessage().toStdString());
                          }
                          bonded(ok);
                      });
    }));
}

void BlueZReads::bonded(bool ok) {
    bonding_ = false;
    const auto reads = std::exchange(readsAfterBond_, {});
    if (!ok) {
        // As the phone's refusal of an encrypted read, so the pairing rules apply.
        for (const auto& characteristic : reads)
            reportValue(characteristic, {},
                        attError(VelmorandCore::AttCode::insufficientAuthentication, "bonding failed"));
        return;
    }
    if (const auto path = device_.devicePath()) {
        // Trusted: BlueZ lets the bonded phone back in without asking anyone.
        auto* central = device_.central();
        central->call(bluez::methodCall(
                          *path, dbus::propertiesInterface, QStringLiteral("Set"),
                          {bluez::deviceInterface, QStringLiteral("Trusted"), QVariant::fromValue(QDBusVariant(true))}),
                      [central](const QDBusMessage& reply) {
                          if (isError(reply))
                              central->log("cannot trust the phone: " + reply.errorMessage().toStdString());
                      });
    }
    // Reads are issued at once, without waiting for the answer to the Trusted change; a failed Set
    // is only logged.
    for (const auto& characteristic : reads) issueRead(characteristic);
}

void BlueZReads::issueRead(const BleCharacteristic& characteristic) {
    const auto path = gatt_.characteristicPath(characteristic);
    if (!path) {
        // With no characteristic path among this link's GATT objects, the read fails with
        // noSuchObject.
        reportValue(characteristic, {}, noSuchObject);
        return;
    }
    auto& watched = watched_[*path];
    watched.characteristic = characteristic;
    // The count lets two overlapping reads of one characteristic hold its value changes until the
    // last one answers.
    ++watched.readsPending;
    auto* central = device_.central();
    central->call(
        bluez::methodCall(*path, bluez::gattCharacteristicInterface, QStringLiteral("ReadValue"), {QVariantMap()}),
        lifetime_.guard([this, link = device_.link(), path = *path](const QDBusMessage& reply) {
            readAnswered(link, path, reply);
        }));
}

void BlueZReads::readAnswered(std::uint64_t link, const QString& path, const QDBusMessage& reply) {
    if (link != device_.link() || !device_.central()) return;
    const auto found = watched_.find(path);
    if (found == watched_.end()) return;
    auto& watched = found->second;
    // Kept from going below zero.
    watched.readsPending = std::max(0, watched.readsPending - 1);
    auto error = failureOf(reply);
    // On an error the value is empty; a reply whose first argument is not a byte array becomes an
    // InvalidSignature error.
    const auto bytes = error ? std::nullopt : dbusValue<QByteArray>(reply.arguments().value(0));
    if (!error && !bytes)
        error = SystemError{0, "the value is not a byte array", "org.freedesktop.DBus.Error.InvalidSignature"};
    const auto value = bytes.value_or(QByteArray());
    if (watched.readsPending == 0) {
        // BlueZ reports a read's value as a change too, before or after the reply: drop that
        // one, pass on the notifications that came meanwhile.
        bool echoSeen = error.has_value();
        // Example: the read answers AB while held is [01, AB, 02], so 01 and 02 are reported if
        // notifying and AB is dropped as the echo; if held is only [01], AB is kept as the echo
        // for the next change. A failed read expects no echo, so every held value passes.
        for (const auto& held : std::exchange(watched.held, {})) {
            if (!echoSeen && held == value) {
                echoSeen = true;
                continue;
            }
            if (watched.notifying) reportValue(watched.characteristic, held, std::nullopt);
        }
        if (!echoSeen) watched.echo = value;
    }
    // The read's own value goes out after the held notifications, once per answer.
    reportValue(watched.characteristic, value, error);
}

void BlueZReads::valueChanged(const QString& characteristicPath, const QByteArray& value) {
    const auto found = watched_.find(characteristicPath);
    if (!device_.onLink() || found == watched_.end()) return;
    auto& watched = found->second;
    if (watched.readsPending > 0) {
        watched.held.push_back(value);
        return;
    }
    // The first change consumes the echo either way: a differing value clears it and is reported
    // as a notification.
    if (const auto echo = std::exchange(watched.echo, std::nullopt); echo && *echo == value) return;
    // With notifications off, changes serve only to match echoes.
    if (watched.notifying) reportValue(watched.characteristic, value, std::nullopt);
}

void BlueZReads::reportValue(const BleCharacteristic& characteristic, const QByteArray& value, Failure error) {
    // The bytes are copied into a vector, and the report runs only if the link that asked is still
    // up.
    device_.onThisLink([characteristic, bytes = std::vector<std::uint8_t>(value.begin(), value.end()), error](
                           const BlePeripheralHandle& self, BleCentralDelegate& d) {
        d.valueUpdated(self, characteristic, bytes, error);
    });
}

void BlueZReads::setNotify(const BleCharacteristic& characteristic, bool on) {
    if (!device_.onLink()) return;
    const auto path = gatt_.characteristicPath(characteristic);
    if (!path) return;
    auto& watched = watched_[*path];
    watched.characteristic = characteristic;
    // Asking for the current state again makes no call. The flag changes before BlueZ answers and
    // stays if the call fails, where the error is only logged.
    if (std::exchange(watched.notifying, on) == on) return;
    auto* central = device_.central();
    central->call(bluez::methodCall(*path, bluez::gattCharacteristicInterface,
                                    on ? QStringLiteral("StartNotify") : QStringLiteral("StopNotify")),
                  [central](const QDBusMessage& reply) {
                      if (isError(reply))
                          central->log("cannot change notifications: " + reply.errorMessage().toStdString());
                  });
}

void BlueZReads::serviceRemoved(const QString& servicePath) {
    // A new subscription is needed; a read under way still answers.
    const auto prefix = servicePath + QLatin1Char('/');
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (!it->first.startsWith(prefix)) {
            ++it;
        } else if (it->second.readsPending > 0) {
            it->second.notifying = false;
            ++it;
        } else {
            it = watched_.erase(it);
        }
    }
}

void BlueZReads::linkEnded() {
    // Reply callbacks still out are dropped by their link checks, and so is the result of a
    // pending Pair.
    watched_.clear();
    bonding_ = false;
    readsAfterBond_.clear();
}

}  // namespace Velmorand
