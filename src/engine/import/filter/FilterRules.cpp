/*
 * Turns the settings and templates of a filter into the tables that reading uses: tags with their
 * rows, the mark that separates records, indentations and the editing of fields. Tags are referred
 * to by their position in `tags`, which indexOf finds or creates, so a tag that only a setting
 * names gets an entry too. The constructor runs the steps in an order that matters, since later
 * ones change or complete the tags that earlier ones made.
 */
#include "engine/import/filter/FilterRules.h"

#include "engine/core/Registry.h"
#include "engine/import/filter/Marc.h"
#include "foundation/record/QMRecord.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "services/IWordListService.h"

using namespace Quillmark::FilterChoice;
using Common::Trim;
using Orvane::TextCases;
using Quillmark::FilterParameter;

namespace Engine {

namespace {

// A start column below the least is replaced by the usual one, and one above the most is cut to
// it: 5 becomes 8, 6 stays, and 5000 becomes 1000.
constexpr int kLeastMarcStartColumn = 6;
constexpr int kUsualMarcStartColumn = 8;
constexpr int kMostMarcStartColumn = 1000;
// Added to the place of a generic row, so that a type's own rows win when several tags give one
// field: the generic row at place 3 ranks 65,539, behind a type's row at place 40.
constexpr int kRankOfGenericRows = 1 << 16;

// Only a single literal that is one quoted text counts: "Book" in quotes gives Book, while a lone
// quotation mark, or two quoted texts side by side, give none and leave the row an ordinary one.
std::optional<std::string> selectingTextOf(const FieldTemplate& source)
{
    if (source.pieces.size() != 1)
        return {};
    const std::string_view literal = Trim(source.pieces.front().literal);
    if (!literal.starts_with(FieldTemplate::kQuote) ||
        literal.find(FieldTemplate::kQuote, 1) != literal.size() - 1)
        return {};
    return std::string(literal.substr(1, literal.size() - 2));
}

TextCases caseOf(std::string_view letter)
{
    return letter == "H"   ? TextCases::Headline
           : letter == "S" ? TextCases::Sentence
           : letter == "L" ? TextCases::Lower
                           : TextCases::None;
}

} // namespace

// Besides marking a tag's list in readTemplates, this decides that FieldValue::text joins the
// values with "\r" instead of choosing among them.
bool IsListField(Field field)
{
    return IsAuthorField(field) || field == Field::Keywords || field == Field::Url ||
           field == Field::FileAttachments;
}

// The generic rows stand in only for a type that has no rows for this tag; the two sets are never
// merged.
std::span<const FilterRules::Row> FilterRules::Tag::rowsFor(RefType type) const
{
    auto found = rows.find(type);
    if (found == rows.end())
        found = rows.find(RefType::Generic);
    return found == rows.end() ? std::span<const Row>() : found->second;
}

FilterRules::FilterRules(const Quillmark::IFilter& filter)
    : defaultType(RefType{filter.number(FilterParameter::DefaultReferenceType)}),
      marcDelimiter(filter.text(FilterParameter::MarcDelimiter)),
      marcStartColumn(std::min(filter.number(FilterParameter::MarcStartColumn), kMostMarcStartColumn)),
      marcFirstCharacter(FirstCharacter{filter.number(FilterParameter::MarcFirstCharacter)}),
      authors(filter, NameParser::Role::Author),
      editors(filter, NameParser::Role::Editor)
{
    if (defaultType == RefType::None)
        defaultType = gDefaultRefType;
    if (marcStartColumn < kLeastMarcStartColumn)
        marcStartColumn = kUsualMarcStartColumn;

    const FilterFile& file = FilterFile::Of(filter);
    readTemplates(file.contents());
    readLayout(filter);
    if (isMarc())
        readControlNumberRule(filter);
    sourceTag = indexOf(filter.text(FilterParameter::SourceTag));
    if (filter.number(FilterParameter::KeepUnparsedSource) == 1)
        unparsedSourceField = Field{filter.number(FilterParameter::UnparsedSourceField)};
    // This comes after the steps above because it gives the general indentation to the tags that
    // exist by then. One created later by another step would miss it.
    readIndentations(file);
    readFieldEditing(file.contents());
}

const NameParser& FilterRules::namesOf(Field field) const
{
    return field == Field::Author || field == Field::TranslatedAuthor ? authors : editors;
}

// A tag for names follows the parser of its own field, whatever the indentation. Another list
// borrows the authors' setting, and only for a line that isn't indented.
bool FilterRules::isFurtherEntry(const Tag& tag, int indentation) const
{
    if (IsAuthorField(tag.list))
        return namesOf(tag.list).hasOneNameToALine();
    return tag.list != Field::None && indentation == 0 && authors.hasOneNameToALine();
}

// Trailing spaces and tabs don't count, so "AB " and "AB" are one tag, and a blank text gives
// kNoTag. A call may add to `tags`, so keep the position it returns and not a reference to a tag
// from before.
int FilterRules::indexOf(std::string_view tag)
{
    tag = tag.substr(0, tag.find_last_not_of(" \t") + 1);
    if (tag.empty())
        return kNoTag;
    const auto index = std::ranges::find(tags, tag, &Tag::text) - tags.begin();
    if (index == std::ssize(tags))
        tags.push_back({std::string(tag)});
    return static_cast<int>(index);
}

void FilterRules::readTemplates(const FilterFile::Contents& contents)
{
    for (const auto& [type, rows] : contents.templates) {
        for (const auto& [place, row] : rows) {
            const int index = indexOf(row.tag);
            if (index == kNoTag)
                continue;
            Tag& tag = tags[index];
            // Such a row chooses the reference type by the text of the line and fills no field, so
            // it isn't added to the rows.
            if (const auto text = selectingTextOf(row.fields)) {
                tag.selectors.push_back({*text, type});
                continue;
            }
            LinePattern pattern(row.fields, marcDelimiter);
            // The list belongs to the tag and not to the type: one such row in any template sets
            // it for all types, and a later one replaces it.
            if (const Field field = pattern.soleField(); IsListField(field))
                tag.list = field;
            tag.rows[type].push_back(
                {std::move(pattern), place + (type == RefType::Generic ? kRankOfGenericRows : 0)});
        }
    }
}

void FilterRules::readLayout(const Quillmark::IFilter& filter)
{
    layout = Layout{filter.number(FilterParameter::RecordLayout)};
    if (layout == Layout::FirstAndLastTag) {
        firstTag = indexOf(filter.text(FilterParameter::FirstTag));
        lastTag = indexOf(filter.text(FilterParameter::LastTag));
    } else if (layout == Layout::TerminatingText) {
        boundaryText = Trim(filter.text(FilterParameter::TerminatingText));
    } else if (layout == Layout::LeadingText) {
        boundaryText = Trim(filter.text(FilterParameter::LeadingText));
    }
    // A layout whose mark is missing from the filter could never separate records, so the
    // recurring first tag does it instead. For FirstAndLastTag, one of the two tags is enough.
    if (layout != Layout::BlankLine && firstTag == kNoTag && lastTag == kNoTag && boundaryText.empty())
        layout = Layout::FirstTagRecurs;
}

void FilterRules::readControlNumberRule(const Quillmark::IFilter& filter)
{
    Tag& tag = tags[indexOf(Marc::kControlNumberTag)];
    // Unless the setting is "true", even rows that the templates gave this tag are removed. If it
    // is, those rows are kept, and only a tag without any gets a generic row for the accession
    // number.
    if (filter.text(FilterParameter::MarcAccession) != "true")
        tag.rows.clear();
    else if (tag.rows.empty())
        tag.rows[RefType::Generic].push_back({LinePattern({{{Field::AccessionNumber}}}, {}), 0});
}

void FilterRules::readIndentations(const FilterFile& filter)
{
    if (Continuation{filter.number(FilterParameter::ContinuationMode)} != Continuation::UseIndentation)
        return;
    const auto spaces = [](int setting) { return setting == Quillmark::kSmartIndentation ? 1 : setting; };
    for (Tag& tag : tags)
        tag.indentation = spaces(filter.number(FilterParameter::Indentation));
    // The tags' own settings come second, so that they override the general one. The smart setting
    // counts as one space in both.
    for (const auto& [text, setting] : filter.contents().tagIndentations) {
        if (const int index = indexOf(text); index != kNoTag)
            tags[index].indentation = spaces(setting);
    }
}

void FilterRules::readFieldEditing(const FilterFile::Contents& contents)
{
    for (const auto& [key, value] : contents.parameters) {
        const auto field = static_cast<Field>(key.second);
        // Checked before fieldEditing is indexed, so that a letter without meaning doesn't create
        // an entry for the field.
        if (key.first == FilterParameter::FieldCase && caseOf(value) != TextCases::None) {
            fieldEditing[field].letterCase = caseOf(value);
        } else if (key.first == FilterParameter::OmittedItems) {
            for (const std::string_view item : Common::Split(value, '\r')) {
                if (!item.empty())
                    fieldEditing[field].omitted.emplace_back(item);
            }
        }
    }
    using Quillmark::IWordListService;
    const auto lists = Service<IWordListService>(OVServices::ServiceID::WordLists);
    // These phrases come from the word lists and not from the filter, and are read once, so a
    // later change to the lists doesn't reach rules already made.
    for (const std::string& phrase : lists->GetWords(IWordListService::List::ChangeCase))
        keptPhrases.push_back(Common::UTF8ToWide(phrase));
}

} // namespace Engine
