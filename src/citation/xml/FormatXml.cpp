/*
 * Writes the request that asks for a document's citations to be formatted, and reads the response
 * into formatted citations and a reference list. LoadXML gives each citation and reference a
 * handler that first adds an entry to the result and then fills it from the children. Text and
 * styles come as separate elements: StyledTextReader collects the runs, runOf translates one of
 * them, and withRuns turns their starts into lengths and applies them to the text. The font table
 * at the top translates between font numbers and names.
 */
#include "citation/xml/FormatXml.h"

#include "citation/xml/CXMLPersist.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXmlWriter.h"

#include <algorithm>
#include <memory>

namespace WT {
namespace {

// Each number and each name occurs once, so a search from either side has at most one answer.
constexpr NumberedFont kFonts[] = {
    {20, L"Times New Roman", 0}, {21, L"Arial", 0},       {22, L"Courier New", 0},
    {23, L"Symbol", 2},          {11123, L"MS Serif", 0}, {11124, L"MS Sans Serif", 0},
    {11125, L"Wingdings", 2},
};

// Small capitals have a bit of their own in the response.
constexpr int kResponseSmallCaps = 0x80;

void writeCite(CXmlWriter& writer, const FormattedCitation& citation)
{
    writer.OpenElement("Cite");
    if (citation.ExcludeAuth)
        writer.AddAttribute("ExcludeAuth", 1);
    if (citation.ExcludeYear)
        writer.AddAttribute("ExcludeYear", 1);
    // The list holds pointers, so the texts are not copied into it.
    for (const auto& [name, text] :
         {std::pair{"Prefix", &citation.Prefix}, std::pair{"Suffix", &citation.Suffix},
          std::pair{"Pages", &citation.Pages}}) {
        if (!text->empty())
            writer.AddElement(name, *text);
    }
    writer.AddMarkup(citation.RecordXML);
    // The entries of a braced list need one common type, hence the casts to int. A value of 0 gets
    // no element, just as an empty text gets none above.
    for (const auto& [name, value] :
         {std::pair{"Footnote", static_cast<int>(citation.Footnote)},
          std::pair{"Contiguous", int(citation.Contiguous)}, std::pair{"NoteID", citation.NoteID},
          std::pair{"SectionID", citation.SectionID}}) {
        if (value != 0)
            writer.AddElement(name, value);
    }
    writer.CloseElement();
}

// A run as the response states it: where it starts, and how it looks.
struct StartedRun {
    int start = 0;
    TextStyle style;
    bool valid = true;
};

// Goes through the attributes in whatever order they come and passes over names it doesn't know.
// Without a start the run begins at 0.
StartedRun runOf(const XmlAttributeList& attributes)
{
    StartedRun run;
    for (const auto& attribute : attributes) {
        const int value = LeadingNumber(attribute.value);
        if (attribute.name == "start") {
            run.start = value;
        } else if (attribute.name == "face") {
            // Moves the small capitals from the response's bit to the one of Face and keeps the
            // other bits: 0x81 becomes 0x01 with Face::SmallCaps added.
            const int face = value & kResponseSmallCaps
                                 ? (value & ~(kResponseSmallCaps | Face::SmallCaps)) | Face::SmallCaps
                                 : value;
            run.style.face = static_cast<std::uint16_t>(face);
        } else if (attribute.name == "font") {
            // A number that isn't in kFonts leaves font and character set at their defaults, but
            // the run still counts.
            if (const NumberedFont* font = FontOfNumber(value)) {
                run.style.font = FontName(font->name);
                run.style.characterSet = font->characterSet;
            }
        } else if (attribute.name == "size") {
            // Sizes from 0 to 255 are taken. A size of 256 marks the run as invalid, and one such
            // run makes withRuns drop the styles of the whole text.
            run.valid = value >= 0 && value < 256;
            run.style.size = static_cast<std::uint16_t>(value);
        }
    }
    return run;
}

// From starts to lengths. Runs that don't fit the text leave it plain.
CStyledString withRuns(const std::wstring& text, std::vector<StartedRun> runs)
{
    if (runs.empty())
        return CStyledString(text);
    // Lengths have to cover the text from its beginning. If the first run starts at 3, a default
    // run is put before it for the characters 0 to 2.
    if (runs.front().start > 0)
        runs.insert(runs.begin(), StartedRun{});
    CStyleRunArray lengths;
    const int length = static_cast<int>(text.size());
    for (std::size_t index = 0; index < runs.size(); ++index) {
        // A run ends where the next one starts, and the last at the end of the text: starts 0, 4
        // and 7 in a text of 10 give the lengths 4, 3 and 3.
        const int end = index + 1 < runs.size() ? runs[index + 1].start : length;
        // Refuses starts that go backwards or lie beyond the text, which would give negative or
        // overlong lengths. Two equal starts pass, and the first of them gets length 0.
        if (!runs[index].valid || runs[index].start < 0 || end < runs[index].start || end > length)
            return CStyledString(text);
        lengths.push_back({end - runs[index].start, runs[index].style});
    }
    return CStyledString::FromRuns(text, lengths);
}

// "display-text" and then "styles": the runs apply to the text read before them.
struct StyledTextReader {
    CStyledString* target;
    // Shared, because the reader and its handlers are copied: OnStartElem adds the runs and OnEnd
    // reads them, and both copies have to see the same vector.
    std::shared_ptr<std::vector<StartedRun>> runs = std::make_shared<std::vector<StartedRun>>();

    CXMLPersist displayText() const { return ReadValue(*target); }

    CXMLPersist styles() const
    {
        // Runs of an earlier styles element in the same entry are dropped, so the last such
        // element decides.
        runs->clear();
        return {.OnStartElem =
                    [runs = runs](std::string_view name, const XmlAttributeList& attributes) {
                        if (name == "style")
                            runs->push_back(runOf(attributes));
                        // The styles can only be applied at the end, when all the starts are
                        // known. If display-text came after them, it would replace the styled
                        // text.
                        return CXMLPersist();
                    },
                .OnEnd = [target = target, runs = runs] { *target = withRuns(target->text(), *runs); }};
    }
};

CXMLPersist readCitation(FormatResult& result)
{
    // The reference stays good while this citation is read, since the next one is added only after
    // its end.
    FormattedCitationResult& citation = result.citations.emplace_back();
    const StyledTextReader text{&citation.FormattedText};
    return {.OnStartElem = [&citation, text](std::string_view name, const XmlAttributeList&) -> CXMLPersist {
        if (name == "display-text")
            return text.displayText();
        if (name == "styles")
            return text.styles();
        if (name == "reference-data") {
            return ReadChildren("record", [&citation](const XmlAttributeList& attributes) {
                return CaptureElement(citation.RecordXML, "record", attributes, true);
            });
        }
        return {};
    }};
}

CXMLPersist readReference(FormatResult& result)
{
    RefListItem& item = result.referenceList.emplace_back();
    const StyledTextReader text{&item.Text};
    return {.OnStartElem = [&item, text](std::string_view name, const XmlAttributeList&) -> CXMLPersist {
        if (name == "display-text")
            return text.displayText();
        if (name == "styles")
            return text.styles();
        if (name == "indents") {
            // An indent without a number is still one, at the item's start.
            return ReadChildren("indent", [&item](const XmlAttributeList&) {
                item.Indents.push_back(0);
                // Keeps the index and not a reference, so it stays right however Indents grows.
                return ReadNumber(
                    [&item, index = item.Indents.size() - 1](int indent) { item.Indents[index] = indent; });
            });
        }
        return {};
    }};
}

} // namespace

// The Citations element is written even if no citation is left to send.
std::string StoreXML(const FormatSpec& spec)
{
    CXmlWriter writer;
    writer.OpenElement("REQUEST");
    writer.AddElement("Style", spec.Style);
    writer.AddElement("StartingRefnum", spec.StartingRefnum);
    writer.OpenElement("Citations");
    for (const FormattedCitation& citation : spec.Citations) {
        if (citation.Note.empty())
            writeCite(writer, citation);
    }
    writer.CloseElement();
    writer.CloseElement();
    return writer.GetOutput();
}

bool LoadXML(std::string_view xml, FormatResult& result)
{
    return LoadObject(
        xml, "manuscript",
        CXMLPersist{.OnStartElem = [&](std::string_view name, const XmlAttributeList&) -> CXMLPersist {
            if (name == "citations")
                return ReadChildren("citation",
                                    [&result](const XmlAttributeList&) { return readCitation(result); });
            if (name == "reference-list")
                return ReadChildren("reference",
                                    [&result](const XmlAttributeList&) { return readReference(result); });
            return {};
        }});
}

const NumberedFont* FontOfNumber(int number)
{
    // The pointer leads into the constant table, so it stays valid for the whole run and the
    // caller doesn't own it.
    const auto found = std::ranges::find(kFonts, number, &NumberedFont::number);
    return found == std::end(kFonts) ? nullptr : found;
}

// The name has to match exactly, with its case: "Arial" gives 21, while "arial" gives 0, a number
// that no font in the table has.
int NumberOfFont(std::wstring_view name)
{
    const auto found = std::ranges::find(
        kFonts, name, [](const NumberedFont& font) { return std::wstring_view(font.name); });
    return found == std::end(kFonts) ? 0 : found->number;
}

} // namespace WT
