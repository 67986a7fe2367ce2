#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace Velmorand::bluez {

// BlueZ's properties come from another program: each is read only in its D-Bus type, and a
// value of any other type counts as absent (a string RSSI is no reading, not 0 dBm).
std::optional<bool> boolOf(const QVariant& value);               // b
std::optional<std::int16_t> int16Of(const QVariant& value);      // n
std::optional<std::uint16_t> uint16Of(const QVariant& value);    // q
std::optional<QString> stringOf(const QVariant& value);          // s
std::optional<QStringList> stringsOf(const QVariant& value);     // as
std::optional<QByteArray> bytesOf(const QVariant& value);        // ay
QString objectPathOf(const QVariant& value);                     // o; empty otherwise

}  // namespace Velmorand::bluez
