/*
 * Writes a record id as a single tag and reads it back with a pattern, not an XML parser: the
 * order of the attributes and the lower-case hexadecimal digits are fixed, while white space may
 * vary.
 */
#include "foundation/record/RecordIdText.h"

#include "foundation/text/QtText.h"

#include <QRegularExpression>

std::string RecordIdToText(const RecordId& id)
{
    return QString::asprintf(R"(<RecordID database="%016llx" recNum="%d"/>)",
                             static_cast<unsigned long long>(id.database), id.number)
        .toStdString();
}

std::optional<RecordId> RecordIdFromText(std::string_view text)
{
    // Sixteen hexadecimal digits fill 64 bits, and nine decimal ones reach 999999999, which fits
    // an int, so neither conversion below can overflow.
    static const QRegularExpression form(
        R"re(^\s*<RecordID\s+database="([0-9a-f]{16})"\s+recNum="([0-9]{1,9})"\s*/>\s*$)re");
    const auto match = form.match(ToQString(text));
    if (!match.hasMatch())
        return std::nullopt;
    return RecordId{OVServices::DatabaseKey{match.captured(1).toULongLong(nullptr, 16)},
                    match.captured(2).toInt()};
}
