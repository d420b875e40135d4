/*
 * Turns a record into a link for the user's resolver and opens it. FormatOpenURL takes the
 * resolver and the argument query from the preferences, looks each argument's value up in the
 * table that valuesByKey builds from the record, and joins the results. DoOpenLink launches what
 * it returns.
 */
#include "desktop/shell/links/OpenURL.h"

#include "foundation/prefs/Preferences.h"
#include "foundation/record/QMRecord.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/PersonName.h"
#include "foundation/text/QtText.h"
#include "gateway/FieldNames.h"
#include "widgets/urls/QMURL.h"

#include <QRegularExpression>

std::wstring Common::Preferences::DefaultOpenURLArguments()
{
    return wLocalString("IDS_ARGUMENTS");
}

namespace QMURL {
namespace {

QHash<QString, QString> valuesByKey(const QMRecord& record)
{
    const auto firstLine = [&](Field field) { return FirstParagraph(record.GetField(field).text()); };
    const auto text = [&](Field field) { return ToQString(record.GetField(field).text()); };
    const std::wstring firstAuthor = firstLine(Field::Author);
    const PersonName author = PersonName::Parse(firstAuthor);
    static const QRegularExpression dash(R"(\p{Pd}+)");
    // Only the first range counts: "12-34, 50" is cut to "12-34", which gives SPAGE 12 and EPAGE
    // 34. A single page leaves EPAGE empty.
    const QString pages = text(Field::Pages).section(',', 0, 0);
    const QString number = ToQString(firstLine(Field::Isbn));
    // The reference type's own name for the field decides which key gets the number; under a name
    // that is neither ISBN nor ISSN, both get it.
    const std::wstring numberName = GetFieldName(Field::Isbn, record.GetReferenceType());
    return {
        {"AUFIRST", ToQString(author.given)},
        {"AULAST", ToQString(author.surname)},
        {"ISSN", numberName == L"ISBN" ? QString() : number},
        {"ISBN", numberName == L"ISSN" ? QString() : number},
        {"ATITLE", text(Field::Title)},
        {"TITLE", text(Field::SecondaryTitle)},
        {"VOLUME", text(Field::Volume)},
        {"ISSUE", text(Field::Number)},
        {"DATE", text(Field::Year)},
        {"SPAGE", pages.section(dash, 0, 0)},
        {"EPAGE", pages.section(dash, 1, 1)},
    };
}

} // namespace

std::wstring FormatOpenURL(const QMRecord& record)
{
    const QString resolver = Common::Preferences::strOpenURLPath.qstring().trimmed();
    QStringList arguments = Common::Preferences::strOpenURLArguments.qstring().trimmed().split('&');
    // A blank preference still splits into one empty argument, so fewer than two means no query,
    // and the resolver stands alone.
    if (resolver.isEmpty() || arguments.size() < 2)
        return resolver.toStdWString();

    const auto values = valuesByKey(record);
    for (QString& argument : arguments) {
        // The whole text after the first '=' must equal a key, case included: "aulast=AULAST" with
        // the surname "De Groot" becomes "aulast=De%20Groot". Other arguments stay as written.
        if (const auto value = values.find(argument.section('=', 1)); value != values.end())
            argument = argument.section('=', 0, 0) + '=' + QUrl::toPercentEncoding(value->simplified());
    }
    return (resolver + arguments.join('&')).toStdWString();
}

void DoOpenLink(const QMRecord& record)
{
    LaunchURL(FormatOpenURL(record));
}

bool HasResolver()
{
    return !Common::Preferences::strOpenURLPath.qstring().trimmed().isEmpty();
}

} // namespace QMURL
