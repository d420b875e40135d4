/*
 * Lists, type by type, the members that make up a value's bytes. CArchive calls these functions
 * for whatever it can't transfer itself, and they hand their members back to it, so a FormatResult
 * unfolds through its lists down to numbers and texts. Numbers and enums take the width of their
 * member's type, so changing a type, the order or the number of members changes the format for
 * both programs. The static functions serve types that only travel inside others.
 */
#include "citation/automation/Serialize.h"

#include <cwchar>

namespace WT {

static void Serialize(CArchive& archive, FormattedCitation& citation)
{
    // The cast picks the function for the base class. Without it, this function would call itself
    // without end.
    archive(static_cast<Citation&>(citation), citation.Footnote, citation.Contiguous, citation.NoteID,
            citation.SectionID);
}

static void Serialize(CArchive& archive, RecordKey& key)
{
    archive(key.app, key.dbId, key.id, key.timestamp);
}

static void Serialize(CArchive& archive, ReferenceGroup& group)
{
    archive(group.kind, group.heading, group.alignment, group.records);
}

static void Serialize(CArchive& archive, LibraryKeyItem& item)
{
    archive(item.name, item.recordIds);
}

static void Serialize(CArchive& archive, RefListItem& item)
{
    archive(item.Text, item.Indents);
}

static void Serialize(CArchive& archive, GroupedRefListHeading& heading)
{
    archive(heading.Level, heading.Text, heading.Alignment);
}

static void Serialize(CArchive& archive, GroupedRefListItem& item)
{
    archive(item.Headings, item.EntryCount, item.BookmarkNumbers);
}

static void Serialize(CArchive& archive, HyperlinkItem& link)
{
    archive(link.Offset, link.Length, link.RefIndex, link.ScreenTip);
}

static void Serialize(CArchive& archive, FormattedCitationResult& result)
{
    archive(result.Author, result.Year, result.RecNum, result.IDText, result.FormattedText, result.RecordXML,
            result.Hyperlink);
}

void Serialize(CArchive& archive, Citation& citation)
{
    // When loading, this first value is only a placeholder that the archive overwrites.
    int number = citation.recordNumber();
    archive(citation.Author, citation.Year, number, citation.IDText, citation.Note, citation.ExcludeAuth,
            citation.ExcludeYear, citation.AuthorYear, citation.Hidden, citation.Prefix, citation.Suffix,
            citation.Pages, citation.RecordXML);
    // RecNum becomes plain decimal digits, such as "12" for 12. Members that aren't in the list
    // keep what the object held before.
    if (archive.IsLoading())
        citation.RecNum = std::to_wstring(number);
}

void Serialize(CArchive& archive, FormatSpec& spec)
{
    archive(spec.DocName, spec.DocID, spec.DocExtension, spec.Style, spec.StartingRefnum, spec.SectionCount,
            spec.FormatFlag, spec.HasCustomReferenceGroups, spec.CustomReferenceGroups, spec.Citations);
}

void Serialize(CArchive& archive, FormatResult& result)
{
    // The two flags travel beside their group lists and aren't derived from them, so a list is
    // transferred whether or not its flag is set.
    archive(result.citations, result.referenceList, result.groupedReferenceList, result.sectionReferenceLists,
            result.sectionGroupedReferenceLists, result.librariesUsed, result.libraryKeyMap,
            result.hasReferenceGroups, result.referenceGroups, result.hasCustomReferenceGroups,
            result.customReferenceGroups, result.remappedReferenceKeys, result.citationPlace);
}

void Serialize(CArchive& archive, RecordID& id)
{
    archive(id.number);
}

void Serialize(CArchive& archive, RecordSetRow& row)
{
    archive(row.Id, row.Column1, row.Column2, row.Column3, row.Column4, row.Column5);
}

void Serialize(CArchive& archive, SearchSpec& spec)
{
    archive(spec.Query, spec.Target, spec.Options);
}

// A list of styled texts, of which the fourth may be missing.
void Serialize(CArchive& archive, Figure& figure)
{
    std::vector<CStyledString> parts;
    // The description, the image and the type go as unstyled text; the caption is passed on as it
    // is.
    if (!archive.IsLoading())
        parts = {figure.Description, figure.Image, figure.Caption, std::to_wstring(int(figure.Type))};
    archive(parts);
    // Storing works on an object that the caller holds as const, so it must not reach the
    // assignment below.
    if (!archive.IsLoading())
        return;
    // The first three parts are read by index below, so a shorter list has to be refused here.
    if (parts.size() < 3)
        throw CArchiveException();
    // A missing fourth part, "0" or text that doesn't start with a number gives a figure; another
    // number gives a table.
    const bool isTable = parts.size() > 3 && std::wcstol(parts[3].text().c_str(), nullptr, 10) != 0;
    figure = {parts[0].text(), parts[1].text(), parts[2], isTable ? FigureTypes::Table : FigureTypes::Figure};
}

void Serialize(CArchive& archive, FigureLayoutSpec& layout)
{
    archive(layout.PeriodAfterLabel, layout.PeriodAfterCaption, layout.SepFromText, layout.SepBetween,
            layout.PageBreak, layout.FigurePlacement, layout.FigureCaption, layout.FigureSeparateLines,
            layout.TablePlacement, layout.TableCaption, layout.TableSeparateLines);
}

void Serialize(CArchive& archive, ImportResult& result)
{
    archive(result.recordXML, result.libraryKeyMap);
}

} // namespace WT

// No count is written: the loop fills the elements that hotKeys already has, so both sides need
// the same number of them.
void Quillmark::Serialize(CArchive& archive, WT::HotKeys& hotKeys)
{
    for (HotKey& hotKey : hotKeys)
        archive(hotKey.character, hotKey.modifiers, hotKey.keyValue, hotKey.extra);
}
