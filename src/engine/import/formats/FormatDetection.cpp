/*
 * Settles which reader an import gets, from the option chosen or from the start of the file.
 * DetectFormat runs its tests in a fixed order, and the first that fits wins. Where a format is
 * read by a shipped filter, both ways end in filterFormat, so a missing filter throws instead of
 * letting a later test answer.
 */
#include "engine/import/formats/FormatDetection.h"

#include "engine/core/Guard.h"
#include "engine/import/files/FilterFolders.h"
#include "engine/import/filter/LineReader.h"
#include "engine/import/filter/Marc.h"
#include "engine/import/formats/TabDelimited.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"

#include <QFile>

using namespace Quillmark::FilterChoice;
using Quillmark::FilterParameter;
using Quillmark::ImportOption;

namespace Engine {

namespace {

using Lines = std::vector<std::string>;

// In bytes, 262,144; a tag or signature further on goes unseen.
constexpr qint64 kSampleSize = 256 << 10;
constexpr char kMarcFilter[] = "MARC 21";

// The tagged formats are shipped filters. A text is in the first one that has a line beginning in each of the
// ways.
struct TaggedFormat {
    ImportOption option;
    const char* filter;
    // Both must be found, though not in one line. A single one leaves the second empty, which
    // every line begins with.
    std::array<std::string_view, 2> lineStarts;
};

// The order decides: a text with both "%0 " and "%T " lines is Quillmark Tagged Text, since Refer
// comes later. Rows that share an option must name the same filter, as FormatOfOption takes the
// first.
constexpr TaggedFormat kTaggedFormats[] = {
    {ImportOption::Ris, "RIS", {"TY  -"}},
    {ImportOption::Ris, "RIS", {"TY - "}},
    {ImportOption::Filter, "PubMed (NLM)", {"PMID-"}},
    {ImportOption::CitationIndex, "Citation Index", {"PT ", "TI "}},
    {ImportOption::TaggedText, "Quillmark Tagged Text", {"%0 "}},
    {ImportOption::Refer, "Refer", {"%T "}},
    {ImportOption::Refer, "Refer", {"%A "}},
};

ImportFormat filterFormat(const std::string& pathOrName)
{
    CPath file = pathOrName;
    if (!pathOrName.starts_with('/'))
        file = FilterFolders::Filters().find(pathOrName);
    // Asked second, so a filter wins over a connection of the same name.
    if (file.empty())
        file = FilterFolders::Connections().find(pathOrName);
    try {
        return {ImportOption::Filter, FilterFile::Load(file)};
    } catch (const StatusError& error) {
        std::wstring message =
            wLocalString("IDS_IMPORT_NO_FILTER", CPath(pathOrName).copy_unicode_item(CPath::item_name));
        // Why, where the file is there and readable.
        if (error.status() == Status::FileTooLarge)
            message += L"\n\n" + OVServices::StatusMessage(error.status());
        throw TranslationError(message, error.status());
    }
}

Lines linesOf(std::string_view sample, std::string_view translation)
{
    Lines lines;
    LineReader reader(sample, translation);
    while (const auto line = reader.next()) {
        // Blank lines are dropped, but the others are kept untrimmed, so a tag after leading
        // spaces doesn't count.
        if (!Common::Trim(*line).empty())
            lines.emplace_back(*line);
    }
    return lines;
}

bool hasLine(const Lines& lines, std::string_view start, std::string_view holding = {})
{
    // The text is sought past the start: with a start of "XX ", the line "XX YY" doesn't hold
    // "XX".
    return std::ranges::any_of(lines, [&](const std::string& line) {
        return line.starts_with(start) && line.find(holding, start.size()) != line.npos;
    });
}

bool bearsSignature(const Lines& lines, const FilterFile& filter)
{
    bool hasSignature = false;
    for (const auto& [tagPart, textPart] :
         {std::pair(VendorTag, VendorText), std::pair(DatabaseTag, DatabaseText)}) {
        // A part without text asks nothing, and one with text must be found; a filter with neither
        // has no signature and never matches.
        const std::string text = filter.text(FilterParameter::Signature, textPart);
        if (!text.empty() && !hasLine(lines, filter.text(FilterParameter::Signature, tagPart), text))
            return false;
        hasSignature = hasSignature || !text.empty();
    }
    return hasSignature;
}

} // namespace

ImportFormat FormatOfOption(ImportOption option, const std::string& filterPathOrName)
{
    if (option == ImportOption::Filter)
        return filterFormat(filterPathOrName);
    const auto tagged = std::ranges::find(kTaggedFormats, option, &TaggedFormat::option);
    if (tagged != std::end(kTaggedFormats))
        return filterFormat(tagged->filter);
    // These need no filter; anything else, Detect included, is refused.
    Require(option == ImportOption::Library || option == ImportOption::Xml ||
                option == ImportOption::TabDelimited,
            Status::NotImplemented);
    return {option};
}

std::optional<ImportFormat> DetectFormat(const CPath& path, std::string_view translation)
{
    if (HasPathExtension(path, {L"qmk"}))
        return ImportFormat{ImportOption::Library};
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly))
        throw TranslationError(wLocalString("IDS_IMPORT_CANNOT_READ"), Status::FileAccessDenied);
    const std::string sample = file.read(kSampleSize).toStdString();
    // Tested on the raw bytes, before `translation` is used to read them as lines.
    if (Marc::IsExchangeFormat(sample))
        return filterFormat(kMarcFilter);

    const Lines lines = linesOf(sample, translation);
    if (lines.empty())
        return {};
    // An opening "<" alone isn't enough, since other markup begins so too.
    if (Common::Trim(lines.front()).starts_with('<') &&
        (hasLine(lines, "", "<records>") || hasLine(lines, "", "<ref-type")))
        return ImportFormat{ImportOption::Xml};
    for (const TaggedFormat& format : kTaggedFormats) {
        if (std::ranges::all_of(format.lineStarts,
                                [&](std::string_view start) { return hasLine(lines, start); }))
            return filterFormat(format.filter);
    }
    // The second line matters when the first is one such as "*Book", with the column names below
    // it.
    if (lines.size() > 1 && TabDelimited::Recognizes(lines[0], lines[1]))
        return ImportFormat{ImportOption::TabDelimited};
    for (const auto& filter : FilterFolders::Filters().loadAll()) {
        // The filter loaded for the test is handed on, not loaded again.
        if (bearsSignature(lines, *filter))
            return ImportFormat{ImportOption::Filter, filter};
    }
    return {};
}

} // namespace Engine
