/*
 * Reads property values from BlueZ only when the QVariant holds exactly the asked-for type.
 * Anything else becomes nullopt, or an empty path.
 */
#include "Platform/linux/BluezProperties.hpp"

#include <QDBusObjectPath>
#include <QMetaType>

namespace Velmorand::bluez {

namespace {

template <typename T>
std::optional<T> exactly(const QVariant& value) {
    // Metatypes are compared instead of trying conversion, so a string "5" or an int never turns
    // into a ushort.
    if (value.metaType() != QMetaType::fromType<T>()) return std::nullopt;
    return value.value<T>();
}

}  // namespace

std::optional<bool> boolOf(const QVariant& value) { return exactly<bool>(value); }
std::optional<std::int16_t> int16Of(const QVariant& value) { return exactly<short>(value); }
std::optional<std::uint16_t> uint16Of(const QVariant& value) { return exactly<ushort>(value); }
std::optional<QString> stringOf(const QVariant& value) { return exactly<QString>(value); }
std::optional<QStringList> stringsOf(const QVariant& value) { return exactly<QStringList>(value); }
std::optional<QByteArray> bytesOf(const QVariant& value) { return exactly<QByteArray>(value); }

QString objectPathOf(const QVariant& value) {
    // A value that is not an object path gives a default QDBusObjectPath, whose path is empty.
    return exactly<QDBusObjectPath>(value).value_or(QDBusObjectPath()).path();
}

}  // namespace Velmorand::bluez
