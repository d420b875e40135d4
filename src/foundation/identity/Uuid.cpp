#include "foundation/identity/Uuid.h"

#include "foundation/text/QtText.h"

#include <chrono>

std::string cpprocess_uuid_to_string(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> cpprocess_uuid_from_string(std::string_view text)
{
    // Qt overlooks what follows a UUID, and answers the null UUID for what is none.
    const QString given = ToQString(text);
    const QUuid uuid = QUuid::fromString(given);
    if (uuid.toString(QUuid::WithoutBraces).compare(given, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return uuid;
}

std::string NewUuidText()
{
    return cpprocess_uuid_to_string(QUuid::createUuid());
}

std::string NewTimeOrderedUuidText()
{
    QUuid uuid = QUuid::createUuid(); // Random but for its version and variant, which stay RFC 4122's.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const auto milliseconds = static_cast<std::uint64_t>(now) & 0xFFFF'FFFF'FFFFULL;
    uuid.data1 = static_cast<uint>(milliseconds >> 16);
    uuid.data2 = static_cast<ushort>(milliseconds & 0xFFFF);
    uuid.data3 = static_cast<ushort>(0x7000 | (uuid.data3 & 0x0FFF));
    return cpprocess_uuid_to_string(uuid);
}
