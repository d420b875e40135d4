#include "foundation/identity/Uuid.h"

#include "foundation/text/QtText.h"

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
