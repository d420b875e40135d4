/*
 * Writes the reference's type and then the table's shown rows, from the top, into a text document
 * through one cursor. The table decides which fields appear and under what titles, while the
 * values come from the record, so a hidden field isn't printed. The record must hold a reference,
 * and the document is expected to be empty, as writing begins at its start.
 */
#include "desktop/editor/window/PrintedReference.h"

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "foundation/image/COVImage.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/rating/Stars.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

void writeTitle(QTextCursor& cursor, const QString& title)
{
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // The blank line goes between entries, so the first title stands at the very top.
    if (!cursor.atStart())
        cursor.insertText("\n\n", {});
    cursor.insertText(title, underlined);
    // The empty format stops the underline here; without one, insertText would carry on the
    // title's.
    cursor.insertText("\n", {});
}

void writeFigure(QTextCursor& cursor, const CPath& file)
{
    Orvane::COVImage picture;
    // A picture that can't be loaded leaves its title with nothing under it.
    if (!picture.load(file))
        return;
    QTextImageFormat thumbnail;
    thumbnail.setName("figure");
    thumbnail.setWidth(picture.thumbnailSize().width());
    thumbnail.setHeight(picture.thumbnailSize().height());
    // The image format refers to the picture by name, so both must use the same one. The width and
    // height set only the size it is drawn at.
    cursor.document()->addResource(QTextDocument::ImageResource, thumbnail.name(), picture.image());
    cursor.insertImage(thumbnail);
}

// As the row shows it, where its field holds a number of 0 to 100.
QString ratingText(const CStyledString& value)
{
    const int stars = Stars::FromText(value.text());
    // No stars give an empty text, so only the title is printed.
    return stars > 0 ? qLocalString("%1 of %2 stars", stars, Stars::kMax) : QString();
}

} // namespace

void WritePrintedReference(QTextDocument& document, EditedRecord& record, const QMRefItemTable& table)
{
    document.setDefaultFont(generalDisplayFont());
    QTextCursor cursor(&document);
    writeTitle(cursor, qLocalString("Reference Type"));
    const RefType type = getReferenceTypeId(record.record());
    cursor.insertText(ToQString(GetRefTypeService()->GetReferenceType(type)->name), {});
    for (const QMRefItemCell* row : table.rows()) {
        writeTitle(cursor, row->title());
        const CStyledString& value = record.field(row->fieldID());
        if (row->fieldID() == Field::Figure)
            writeFigure(cursor, record.imageFieldHelper().KeyToPath(value));
        else if (row->fieldID() == Field::Rating)
            cursor.insertText(ratingText(value), {});
        else
            cursor.insertText(ToQString(value.text()), {});
    }
}
