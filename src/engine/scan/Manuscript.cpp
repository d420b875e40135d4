/*
 * Picks the reader for a manuscript by its first bytes, and holds what both kinds share to write a
 * formatted copy. Replace turns a citation into edits, and Apply merges the collected edits into
 * the source, copying the bytes between them unchanged. ForEachParagraph cuts bibliography entries
 * into the paragraphs that a writer appends.
 */
#include "engine/scan/Manuscript.h"

#include "engine/core/Guard.h"
#include "engine/scan/OdtManuscript.h"
#include "engine/scan/RtfManuscript.h"
#include "foundation/files/CFileUtils.h"

namespace Engine {

std::unique_ptr<Manuscript> Manuscript::Read(const CPath& file)
{
    auto bytes = CFileUtils::read(file);
    Require(bytes.has_value(), Status::ScanFileError);
    if (bytes->starts_with("{\\rtf"))
        return std::make_unique<RtfManuscript>(std::move(*bytes));
    return std::make_unique<OdtManuscript>(*bytes);
}

void Manuscript::Replace(std::vector<Edit>& edits, const Replacement& citation, std::string markup,
                         std::string_view filler)
{
    for (const SourceRange& place : citation.places)
        edits.push_back({place, std::exchange(markup, filler)});
}

std::string Manuscript::Apply(std::string_view source, std::vector<Edit> edits)
{
    // What is inserted where a replaced piece begins comes before it, as the order of the source has it.
    std::ranges::sort(edits, {},
                      [](const Edit& edit) { return std::pair(edit.place.begin, edit.place.end); });
    std::string result;
    std::size_t copied = 0;
    for (const Edit& edit : edits) {
        // An edit that begins before the last one ended would lose or repeat bytes, so an overlap
        // is refused. In "abcdef", X inserted at 2 and Y in place of 2 to 4 give "abXYef".
        Require(edit.place.begin >= copied, Status::ScanError);
        result.append(source.substr(copied, edit.place.begin - copied)).append(edit.markup);
        copied = edit.place.end;
    }
    return result.append(source.substr(copied));
}

void Manuscript::ForEachParagraph(const std::vector<BibliographyEntry>& entries,
                                  const std::function<void(const CStyledString&, bool)>& visit)
{
    for (const BibliographyEntry& entry : entries) {
        CStyledPieces paragraphs(entry.text);
        // With `<=`, an empty entry still makes one paragraph. "ab\rcd" gives 0 to 2, then 3 to 5.
        // The search below needs the indents, which are paragraph starts, in ascending order.
        for (int start = 0, end = 0; start <= entry.text.length(); start = end + 1) {
            end = static_cast<int>(std::min(entry.text.text().find(L'\r', start), entry.text.text().size()));
            visit(paragraphs.Mid(start, end - start), std::ranges::binary_search(entry.indents, start));
        }
    }
}

} // namespace Engine
