/*
 * Turns record ids into the texts and flags that the list shows. ReferenceRow::load reads the
 * columns' fields and two extra ones for each id, rowOf splits the result into cells and flags,
 * and cellText words each cell by its field. An unreadable record still yields a row, so rows and
 * ids stay in step.
 */
#include "desktop/library/list/ReferenceRow.h"

#include "desktop/shell/columns/ColumnLayout.h"
#include "foundation/record/QMRecord.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IRecordListExtension.h"
#include "services/IRefTypeService.h"
#include "widgets/rating/Stars.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBoundaryFinder>

using Common::UTF8ToWide;
using OVServices::RecordRow;

namespace {

constexpr int kMaxLength = 260;
constexpr int kLastIndexKept = 257;

// Tabs become spaces one for one. Past 260 units the text is cut at the first grapheme boundary
// after 257, so no combined character is split: 300 plain letters keep 258, then the dots.
QString trim(QString text)
{
    text.replace('\t', ' ');
    if (text.size() <= kMaxLength)
        return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(kLastIndexKept);
    return text.left(characters.toNextBoundary()) + qLocalString("...");
}

// A type that the service doesn't know is shown under the name of Generic, which must therefore
// exist.
QString typeName(RefType id)
{
    const auto types = GetRefTypeService();
    const Quillmark::ReferenceType* type = types->GetReferenceType(id);
    return ToQString((type ? type : types->GetReferenceType(RefType::Generic))->name);
}

// Zero stands for no date. Other values are seconds since the epoch, shown as a day in local time.
QString shortDate(std::int64_t time)
{
    if (time == 0)
        return qLocalString("Unknown");
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(time).date(), QLocale::ShortFormat);
}

QString cellText(const RecordRow& record, Field field, const std::string& text)
{
    // The type and the two dates come from the record itself and ignore `text`.
    switch (field) {
    case Field::ReferenceType: return typeName(record.type);
    case Field::AddedToLibrary: return shortDate(record.added);
    case Field::LastUpdated: return shortDate(record.updated);
    case Field::FileAttachments: return text.empty() ? QString() : qLocalString("Has attachments");
    case Field::Figure: return text.empty() ? QString() : qLocalString("Has a figure");
    // Anything but "1" counts as unread, an empty field too.
    case Field::ReadStatus: return qLocalString(text == kRead ? "Read" : "Unread");
    case Field::Rating: return qLocalString("%1 of %2 stars", Stars::FromText(UTF8ToWide(text)), Stars::kMax);
    default: break;
    }
    // Only the first line fits a cell: "One\r\nTwo" gives "One". Without a line break
    // find_first_of returns npos, and substr keeps everything.
    if (!IsAuthorField(field))
        return trim(ToQString(std::string_view(text).substr(0, text.find_first_of("\r\n"))));
    // Author fields skip the cut at the first line, as the name functions need the whole field.
    const std::wstring names = UTF8ToWide(text);
    return trim(ToQString(Common::Preferences::bDisplayMultipleAuthors ? MultipleAuthors(names, kMaxLength)
                                                                       : FirstAuthor(names)));
}

// The record's texts are those of the columns, then its read status and its rating.
ReferenceRow rowOf(const RecordRow& record, std::span<const Field> columns)
{
    ReferenceRow row{.isReadable = record.exists};
    if (!record.exists) {
        // Icon and star columns stay empty, since "Error" is no text for them.
        for (const Field field : columns)
            row.texts << (IsTextColumn(field) ? qLocalString("Error") : QString());
        return row;
    }
    for (std::size_t column = 0; column < columns.size(); ++column)
        row.texts << cellText(record, columns[column], record.texts[column]);
    // With three columns there are five texts: 0 to 2 are the cells, 3 the read status and 4 the
    // rating.
    row.isRead = record.texts[columns.size()] == kRead;
    row.rating = UTF8ToWide(record.texts.back());
    return row;
}

} // namespace

std::vector<ReferenceRow> ReferenceRow::load(std::span<const RecordId> ids, std::span<const Field> columns)
{
    std::vector<Field> fields(columns.begin(), columns.end());
    // Added even when a column already shows them, so that their places at the end are fixed. With
    // no columns at all, just these two are read.
    fields.insert(fields.end(), {Field::ReadStatus, Field::Rating});

    std::vector<ReferenceRow> rows;
    const auto extension = GetRecordListExtension();
    for (const RecordId& id : ids) {
        // Singly, so that a damaged record spoils only its own row.
        std::vector<RecordRow> read;
        // A failed read passes on a blank record, which rowOf turns into an error row instead of
        // leaving a gap.
        rows.push_back(rowOf(
            extension->GetRows({&id, 1}, fields, read) == Status::Ok ? read.front() : RecordRow(), columns));
    }
    return rows;
}

bool IsTextColumn(Field field)
{
    // Rating has a heading but is drawn as stars, so it is excluded by name.
    return ColumnLayout::hasHeading(field) && field != Field::Rating;
}
