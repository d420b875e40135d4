/*
 * Joins the three fields with "|||" and splits them again; a field that a text lacks comes back
 * empty.
 */
#include "desktop/customizer/WordLocation.h"

#include <QStringList>

namespace Customizer {

WordLocation WordLocation::parse(const QString& record)
{
    const QStringList fields = record.split(QStringLiteral("|||"));
    return {fields.value(0), fields.value(1), fields.value(2)};
}

QString WordLocation::record() const
{
    return QStringLiteral("%1|||%2|||%3").arg(word, startup, version);
}

} // namespace Customizer
