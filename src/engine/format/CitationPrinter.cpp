/*
 * Prints one work's citation from its style's template, without the brackets that enclose it,
 * which the template keeps apart as open and close. templateOf chooses, splits and caches the
 * template; print fills in the authors and year that need special treatment and lets the rest come
 * from the work. addCitationField puts the brackets back where a bibliography entry quotes the
 * citation. The cache is filled from const methods with no lock here, so a printer should not
 * serve two threads at once.
 */
#include "engine/format/CitationPrinter.h"

#include "bibstyle/DerivedSettings.h"
#include "bibstyle/GroupEditing.h"
#include "foundation/text/Words.h"

using namespace Orvane;

namespace Engine {
namespace {

// The pairs that enclose a citation, which citations side by side share: brackets, and the angle brackets,
// guillemets and corner brackets that some styles take for them.
constexpr std::wstring_view kOpeners = L"([{<«‹〈⟨【「『（［", kClosers = L")]}>»›〉⟩】」』）］";

// Openers and closers match by index, so a new pair must go into the same place in both strings.
// Gives 0 for a character that opens nothing.
wchar_t closerOf(wchar_t opener)
{
    const std::size_t at = kOpeners.find(opener);
    return at == std::wstring_view::npos ? 0 : kClosers[at];
}

// Whether the first literal character opens a pair that only the last one closes.
bool isEnclosed(const Groups& groups)
{
    std::wstring text;
    // An x stands for each field, so brackets are judged by the literal text alone. "(x, x)"
    // returns to depth 0 at its last character and is enclosed; "(x) (x)" does so at its third and
    // is not.
    for (const GroupRec& group : groups)
        text += group.prefix.text() + (group.fieldId == LocalField::None ? L"" : L"x") + group.suffix.text();
    const wchar_t opener = text.empty() ? 0 : text.front(), closer = closerOf(opener);
    int depth = 0;
    for (std::size_t index = 0; index < text.size() && closer; ++index) {
        depth += text[index] == opener ? 1 : text[index] == closer ? -1 : 0;
        if (depth == 0)
            return index + 1 == text.size();
    }
    return false;
}

CitationTemplate split(Groups groups)
{
    if (!isEnclosed(groups))
        return {.groups = std::move(groups)};
    CStyledString& first = groups.front().prefix;
    // A group that ends without a suffix may hold its closing bracket in its prefix, as a group of
    // literal text does.
    CStyledString& last = groups.back().suffix.empty() ? groups.back().prefix : groups.back().suffix;
    CitationTemplate result{.open = first.Left(1), .close = last.Right(1)};
    first = first.Mid(1);
    // The length is read after the first cut, because both names can refer to one string. A lone
    // prefix "(n.d.)" becomes "n.d.)" and then "n.d.".
    last = last.Left(last.length() - 1);
    // Moved only now: first and last refer into these groups.
    result.groups = std::move(groups);
    return result;
}

} // namespace

// Null when the template has no number, which keeps the work out of grouped references.
const GroupRec* CitationTemplate::numberGroup() const
{
    return FindGroup(groups, LocalField::BibliographyNumber);
}

const CitationTemplate& CitationPrinter::templateOf(const Work& work, bool authorYear) const
{
    // The two forms of a type are cached apart, since they come from different templates.
    const auto [entry, isNew] = m_splitTemplates.try_emplace({work.type(), authorYear});
    if (isNew) {
        // The author-year form uses the style's secondary template, or one derived from the
        // primary when the style has none.
        const Groups& primary = TemplateFor(style().citation.templates, work.type());
        const Groups& secondary = TemplateFor(style().citation.secondaryTemplates, work.type());
        entry->second = split(!authorYear         ? primary
                              : secondary.empty() ? MakeSecondaryTemplate(primary)
                                                  : secondary);
    }
    return entry->second;
}

// The result points into the style for its abbreviation and separators, so it must not outlive the
// style.
NameListFormat CitationPrinter::namesFormat(const Work& work, Form form) const
{
    const CitFmtRec& format = style().citation;
    const InitialsFormat usual =
        format.primaryAuthorsInitials.on ? InitialsFormat::SurnameOnly : format.authors.initialsFormat;
    NameListFormat names{
        .format = format.authors,
        .abbreviation = form.citedBefore ? &format.subsequentAbbreviation : &format.authors.abbreviation,
        .initials = work.initials.value_or(usual),
        .firstNameInitials = work.initials.value_or(work.firstAuthorInitials.value_or(usual)),
        .minNames = work.minNames};
    if (form.authorYear)
        names.beforeLast = {&format.inTextBetweenTwo, &format.inTextBeforeLast};
    return names;
}

CStyledString CitationPrinter::authors(const Work& work, Form form) const
{
    const FieldTexts& fields = m_templates.fields();
    const TitleCapitalization capitalization = style().bibliography.titleCapitalization;
    // Both branches return before the title is added below: the title already stands in the
    // authors' place and would appear twice.
    if (fields.titleStandsForAuthors(work) && style().fieldForms.dressedAnonymousTitles)
        return styledAsTitle(work, fields.title(work, true, TitleCapitalization::Headline));
    if (fields.titleStandsForAuthors(work))
        return styledAsTitle(work, fields.anonymous(work, capitalization));

    CStyledString text = work.authors().empty()
                             ? fields.anonymous(work, capitalization)
                             : namesFormat(work, form).print(work.field(Field::Author), work.authors());
    if (!work.citedWithTitle)
        return text;
    const CStyledString title =
        fields.title(work, style().citation.ambiguityTitle.code != AmbiguityTitle::Full, capitalization);
    // The comma joins two parts and is left out when either is empty.
    if (!text.empty() && !title.empty())
        text.AddStyledText(L", ", {});
    return text + styledAsTitle(work, title);
}

CStyledString CitationPrinter::print(const Work& work, Form form, FieldOverrides overrides) const
{
    const CitFmtRec& format = style().citation;
    const Groups& plain = templateOf(work, form.authorYear).groups;
    // Quotation marks go into a copy, because the cached template serves other works of the type
    // too.
    std::optional<Groups> quoted;
    if (const auto marks = anonymousQuotationMarks(work)) {
        quoted = plain;
        for (GroupRec& group : *quoted) {
            if (group.fieldId == LocalField::Author)
                group = QuotedGroup(std::move(group), *marks);
        }
    }
    const Groups& groups = quoted ? *quoted : plain;
    // An author text that the caller passes in stays as it is; otherwise it is made only if the
    // template shows authors.
    if (!overrides.contains(LocalField::Author) && FindGroup(groups, LocalField::Author))
        overrides[LocalField::Author] = authors(work, form);
    if (format.useTwoDigitYear)
        overrides.try_emplace(LocalField::Year, m_templates.fields().year(work, true));

    EntryWriter writer = m_templates.newWriter();
    m_templates.print(writer, groups, work,
                      {format.authors, format.authors, style().bibliography.titleCapitalization}, overrides);
    return writer.finish();
}

void CitationPrinter::addCitationField(FieldOverrides& overrides, const Groups& groups,
                                       const Work& work) const
{
    if (!FindGroup(groups, LocalField::Citation))
        return;
    // Must be the same form that print gets from an empty Form, or the brackets could belong to
    // another template.
    const CitationTemplate& brackets = templateOf(work, false);
    // An empty citation sets no override, so no bare pair of brackets is put in.
    if (const CStyledString text = print(work, {}); !text.empty())
        overrides[LocalField::Citation] = brackets.open + text + brackets.close;
}

// Gives the title the typeface it has in the bibliography entry for this type, or plain where that
// template has no title.
CStyledString CitationPrinter::styledAsTitle(const Work& work, const CStyledString& title) const
{
    const GroupRec* group =
        FindGroup(TemplateFor(style().bibliography.templates, work.type()), LocalField::Title);
    EntryWriter writer = m_templates.newWriter();
    writer.field(title, {.face = group ? group->style.face : Face::Plain});
    return writer.finish();
}

std::optional<std::pair<wchar_t, wchar_t>> CitationPrinter::anonymousQuotationMarks(const Work& work) const
{
    if (!style().fieldForms.dressedAnonymousTitles || !m_templates.fields().titleStandsForAuthors(work))
        return std::nullopt;
    const GroupRec* title =
        FindGroup(TemplateFor(style().bibliography.templates, work.type()), LocalField::Title);
    // Italics already set the title apart, so it gets no marks.
    if (title && title->style.face & Face::Italic)
        return std::nullopt;
    // The marks that the bibliography puts around titles of this type are preferred, with curly
    // double ones as the fallback.
    return (title ? QuotationMarksAround(*title) : std::nullopt).value_or(std::pair{L'“', L'”'});
}

std::wstring SpacedPrefix(const std::wstring& prefix)
{
    // "cf." gains a space and "see " stays as it is. A prefix that ends in an opening bracket also
    // stays, so that the bracket touches the citation.
    const bool joins = prefix.empty() || IsWhite(prefix.back()) || ClosingBracketOf(prefix.back());
    return joins ? prefix : prefix + L' ';
}

std::wstring SpacedSuffix(const std::wstring& suffix)
{
    // Only a suffix that begins with a letter needs the space: "et seq." becomes " et seq.", while
    // ", note 3" stays as it is.
    return !suffix.empty() && IsLetter(suffix.front()) && !IsWhite(suffix.front()) ? L' ' + suffix : suffix;
}

} // namespace Engine
