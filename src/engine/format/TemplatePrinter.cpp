/*
 * Prints one work through a template's groups into an EntryWriter. It first applies the style's
 * substitutions, then settles what stands for missing authors, and then takes the groups in order.
 * On the way it chooses between singular and plural words, drops labels typed with pages, and lets
 * a title take the authors' place. Overrides go before the work's own fields; the function for
 * repeated authors at the end fills in such an override.
 */
#include "engine/format/TemplatePrinter.h"

#include "bibstyle/GroupEditing.h"
#include "engine/format/NameList.h"
#include "engine/format/PageRange.h"
#include "engine/format/Substitutions.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Words.h"

using namespace Orvane;

namespace Engine {
namespace {

// These groups print their prefix and suffix although they have no field text, where any other
// group without text is omitted.
bool isLiteral(const GroupRec& group)
{
    const int id = group.fieldId;
    return id == LocalField::None || id == LocalField::Nothing || id == LocalField::Tab ||
           id == LocalField::LineBreak;
}

bool isPages(int fieldId)
{
    return fieldId == LocalField::Pages || fieldId == LocalField::CitedPages;
}

bool isCountable(int fieldId)
{
    return isPages(fieldId) || IsAuthorField(MapField::QMtoGlobal(fieldId));
}

// A group without a field takes its number from the names or pages before it, or else after it.
int countedField(const Groups& groups, std::size_t index)
{
    if (!isLiteral(groups[index]))
        return groups[index].fieldId;
    // In "Editor" followed by the text " ed.^eds." the editors before it are counted. In the text
    // "p.^pp. " followed by "Pages" it is the pages after it.
    if (index > 0 && isCountable(groups[index - 1].fieldId))
        return groups[index - 1].fieldId;
    return index + 1 < groups.size() ? groups[index + 1].fieldId : LocalField::None;
}

CStyledString inflected(CStyledString text, bool plural)
{
    constexpr std::wstring_view kWordBounds = L" \u00A0\t\r()[],;:";
    // Each pass deletes at least the caret it found, so the loop ends. "(ed.^eds.)" becomes
    // "(ed.)" when the part from the caret up to the bracket goes, and "(eds.)" when the part from
    // the "e" through the caret goes.
    for (std::size_t caret; (caret = text.text().find(L'^')) != std::wstring::npos;) {
        const std::wstring& letters = text.text();
        // Where no bound comes before the caret, npos + 1 wraps to 0, the start of the text.
        const std::size_t start = letters.find_last_of(kWordBounds, caret) + 1;
        std::size_t end = std::min(letters.find_first_of(kWordBounds, caret), letters.size());
        // In "editor^editors." the stop ends the sentence; in "ed.^eds." it is the word's.
        if (letters[end - 1] == L'.' && (caret == 0 || letters[caret - 1] != L'.'))
            --end;
        if (plural)
            text.Delete(static_cast<int>(start), static_cast<int>(caret + 1 - start));
        else
            text.Delete(static_cast<int>(caret), static_cast<int>(end - caret));
    }
    return text;
}

bool hasCaret(const GroupRec& group)
{
    return group.prefix.text().find(L'^') != std::wstring::npos ||
           group.suffix.text().find(L'^') != std::wstring::npos;
}

// Where the template says "doi:" or gives the resolver, a DOI that was typed with either loses it.
CStyledString fittedDoi(const CStyledString& doi, const GroupRec& group)
{
    const auto mentionsDoi = [](std::wstring_view text) {
        return ToLower(text).find(L"doi") != std::wstring::npos;
    };
    const std::size_t start = doi.text().find(L"10.");
    // With "doi:" in the prefix, "doi:10.12/ab" is cut to "10.12/ab". A bare "10.12/ab" has
    // nothing before the "10." and stays, as does any DOI whose group has no such prefix.
    if (start == std::wstring::npos || !mentionsDoi(doi.text().substr(0, start)) ||
        !mentionsDoi(group.prefix.text()))
        return doi;
    return doi.Mid(static_cast<int>(start));
}

void printGroup(EntryWriter& writer, const GroupRec& group, const CStyledString& text)
{
    if (text.empty() && !isLiteral(group)) {
        // The writer is still told of the prefix and suffix that were left out.
        writer.omit(group.prefix, group.suffix);
        return;
    }
    writer.literal(group.prefix);
    if (group.fieldId == LocalField::Tab || group.fieldId == LocalField::LineBreak)
        writer.literal({group.fieldId == LocalField::Tab ? L"\t" : L"\r", group.style});
    else if (!text.empty())
        writer.field(group.fieldId == LocalField::Doi ? fittedDoi(text, group) : text, group.style);
    writer.literal(group.suffix);
}

// The authors' group for a title: words such as "(Ed.)" are about people, and go.
GroupRec withoutWords(GroupRec group, const TextStyle& style)
{
    const auto hasWords = [](const CStyledString& text) { return std::ranges::any_of(text.text(), IsLower); };
    // A single lowercase letter is enough to drop the whole prefix, its punctuation included.
    if (hasWords(group.prefix))
        group.prefix = {};
    // The suffix keeps just the punctuation and spaces at its end: " (Ed.). " becomes ". ".
    if (hasWords(group.suffix))
        group.suffix =
            group.suffix.Mid(static_cast<int>(group.suffix.text().find_last_not_of(L".,;: \u00A0") + 1));
    group.style = style;
    return group;
}

} // namespace

TemplateSettings TemplatePrinter::bibliographySettings() const
{
    const BibFmtRec& format = m_style.bibliography;
    // The result points to the style's substitutions, so it must not outlive the style.
    return {format.authors, format.editors, format.titleCapitalization, &format.substitutions};
}

void TemplatePrinter::print(EntryWriter& writer, const Groups& original, const Work& work,
                            const TemplateSettings& settings, const FieldOverrides& overrides) const
{
    const auto substituted = settings.substitutions
                                 ? Substituted(original, *settings.substitutions, *work.record())
                                 : std::nullopt;
    const Groups& groups = substituted ? *substituted : original;
    // Asked of the substituted groups, as a substitution may add or remove the authors. An
    // override counts as authors even when its text is empty.
    const bool anonymous = work.authors().empty() && !overrides.contains(LocalField::Author) &&
                           FindGroup(groups, LocalField::Author);
    const CStyledString standIn =
        anonymous ? m_fields.anonymous(work, settings.titleCapitalization) : CStyledString();
    const bool standInIsTitle = anonymous && m_fields.titleStandsForAuthors(work);

    const auto textOf = [&](int fieldId) {
        if (anonymous && fieldId == LocalField::Author)
            return standIn;
        const auto overridden = overrides.find(fieldId);
        CStyledString text =
            overridden != overrides.end() ? overridden->second : m_fields.of(work, fieldId, settings);
        // A title already printed for the authors reads as empty at its usual place, so its group
        // is omitted there and it isn't printed twice. A title with other text, such as an
        // overridden one, still prints.
        return standInIsTitle && fieldId == LocalField::Title && text == standIn ? CStyledString() : text;
    };
    const auto isPlural = [&](int fieldId) {
        // Pages are judged by the text that will print, with overrides. Names are counted in the
        // record itself, one to a line, whatever an override says.
        if (isPages(fieldId))
            return IsSeveralPages(textOf(fieldId).text());
        return Common::NonEmptyLines(work.field(MapField::QMtoGlobal(fieldId)).text()).size() > 1;
    };

    std::wstring literalBefore; // What the group before printed, when it has no field.
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const GroupRec& group = groups[index];
        // Taken and emptied at each group, so a label reaches no further than the group right
        // after it.
        const std::wstring before = std::exchange(literalBefore, std::wstring());
        if (standInIsTitle && group.fieldId == LocalField::Author) {
            const GroupRec* title = FindGroup(groups, LocalField::Title);
            GroupRec standInGroup = withoutWords(group, title ? title->style : group.style);
            const auto marks = title && m_style.fieldForms.dressedAnonymousTitles
                                   ? QuotationMarksAround(*title)
                                   : std::nullopt;
            // In the title's own place, a title that isn't quoted ends as it would there: "Title (Place".
            if (!marks && index + 1 < groups.size() && &groups[index + 1] == title)
                standInGroup.suffix = title->suffix;
            printGroup(writer, marks ? QuotedGroup(std::move(standInGroup), *marks) : standInGroup, standIn);
        } else {
            std::optional<GroupRec> counted;
            // The group is copied only when it has a caret, since the template itself must keep
            // both forms for the next work.
            if (hasCaret(group)) {
                const bool plural = isPlural(countedField(groups, index));
                counted = group;
                counted->prefix = inflected(group.prefix, plural);
                counted->suffix = inflected(group.suffix, plural);
            }
            const GroupRec& shown = counted ? *counted : group;
            CStyledString text = textOf(group.fieldId);
            // The style's label stands for one typed with the pages, a citation's or a record's: "p. 12" of
            // "p.^pp. Cited Pages" prints "p. 12", not "p. p. 12", and "pp. 12" prints "p. 12".
            if (isPages(group.fieldId) && EndsInPageLabel(before + shown.prefix.text()))
                text = text.Mid(static_cast<int>(TypedPageLabel(text.text())));
            // The text group "pp. " before "Pages" thus lets typed "pp. 12-15" print as "pp.
            // 12-15". A tab or line break between them ends the label's reach.
            if (group.fieldId == LocalField::None)
                literalBefore = shown.prefix.text() + shown.suffix.text();
            printGroup(writer, shown, text);
        }
    }
}

std::optional<std::pair<wchar_t, wchar_t>> QuotationMarksAround(const GroupRec& group)
{
    const std::wstring& before = group.prefix.text();
    // “Title.” keeps inside its marks the punctuation that follows the title.
    std::wstring_view after = group.suffix.text();
    // In the suffix ".” " the stop is skipped and the closing mark found. If there is nothing but
    // punctuation, the minimum turns npos into the whole length and leaves the view empty.
    after.remove_prefix(std::min(after.find_first_not_of(L".,;:"), after.size()));
    // The opening mark must be the prefix's very last character; a space after it means that the
    // group counts as unquoted.
    if (before.empty() || after.empty() || !IsOpenQuote(before.back()) || !IsCloseQuote(after.front()))
        return std::nullopt;
    return std::pair{before.back(), after.front()};
}

GroupRec QuotedGroup(GroupRec group, std::pair<wchar_t, wchar_t> marks)
{
    // The marks go next to the text, inside the group's own punctuation: a suffix ". " becomes "”.
    // ".
    group.prefix += marks.first;
    group.suffix = CStyledString(std::wstring(1, marks.second)) + group.suffix;
    return group;
}

void AbbreviateRepeatedAuthors(FieldOverrides& overrides, const AuthFmt& format, const Work& work,
                               const Work* previous)
{
    if (format.subsequentWorksFormat == SubsequentWorks::Print || !previous || work.authors().empty())
        return;
    const auto samePerson = [](const PersonName& a, const PersonName& b) {
        return NameKey(a.inverted()) == NameKey(b.inverted());
    };
    // The whole list must match in the same order: after a work by Smith and Jones, one by Smith
    // alone prints in full. Without a replacing text the override is empty, which makes print omit
    // the authors' group and not take the work for an anonymous one.
    if (std::ranges::equal(work.authors(), previous->authors(), samePerson)) {
        overrides[LocalField::Author] = format.subsequentWorksFormat == SubsequentWorks::Replace
                                            ? format.subsequentWorksText
                                            : CStyledString();
    }
}

} // namespace Engine
