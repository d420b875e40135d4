/*
 * Builds the groups and separators that stand in for settings a style leaves out, from the
 * templates and texts that it has. The functions return new values and leave the style they are
 * given unchanged. Where literal text is rewritten or moved, ShowQuotes first puts its backquotes
 * back and HideQuotes takes them out again, because the noted positions fit only the text they
 * were taken from. A missing field or template leads to a plain default group or to no group.
 */
#include "bibstyle/DerivedSettings.h"

#include "bibstyle/GroupEditing.h"

namespace Orvane {
namespace {

// Longer patterns come before those that they contain.
constexpr std::pair<std::wstring_view, std::wstring_view> kEditorTranslatorPatterns[] = {
    {L"Ed.^Eds.", L"Ed. and trans. by"},      {L"ed.^eds.", L"ed. and trans. by"},
    {L"ed.^eds", L"ed. and trans. by"},       {L"Edited", L"Edited and translated by"},
    {L"edited", L"edited and translated by"}, {L"Ed.", L"Ed. and trans. by"},
    {L"ed.", L"ed. and trans. by"},           {L"Translated", L"Translated and edited by"},
    {L"Trans.", L"Trans. and ed. by"},        {L"trans.", L"trans. and ed. by"},
};

bool replaceFirst(CStyledString& text, std::wstring_view pattern, std::wstring_view replacement)
{
    const std::size_t at = text.text().find(pattern);
    if (at != std::wstring::npos)
        text.Replace(static_cast<int>(at), static_cast<int>(at + pattern.size()), replacement);
    return at != std::wstring::npos;
}

Groups MakeDefaultSubstitutionGroup(int fieldId, const wchar_t* prefix = L", ")
{
    return {{.fieldId = fieldId, .barBefore = true, .prefix = prefix}};
}

Groups substitution(const Groups& article, int from, int to)
{
    // If the article prints the first field, its literal text is reused for the second: a Volume
    // group with the prefix " (" gives a Doi group with that same prefix.
    return FindGroup(article, from) ? SubstituteField(article, from, to) : MakeDefaultSubstitutionGroup(to);
}

Groups editorTranslatorSubstitution(const Groups& book)
{
    if (!FindGroup(book, LocalField::BookEditor) || !FindGroup(book, LocalField::Translator))
        return MakeDefaultSubstitutionGroup(LocalField::BookEditor, L", edited and translated by ");
    for (GroupRec group : book) {
        if (group.fieldId != LocalField::Translator && group.fieldId != LocalField::Editor)
            continue;
        // The backquotes go back in before the search, since a replacement of another length would
        // leave their noted positions wrong.
        group.prefix = ShowQuotes(group.prefix, group.prefixQuotes);
        // The first pattern that occurs decides. The prefix ", ed.^eds. " matches "ed.^eds." and
        // becomes ", ed. and trans. by "; had "ed." been tried first, "^eds." would have been left
        // behind.
        for (const auto& [pattern, replacement] : kEditorTranslatorPatterns) {
            if (replaceFirst(group.prefix, pattern, replacement)) {
                HideQuotes(group.prefix, group.prefixQuotes);
                return {group};
            }
        }
    }
    return {};
}

Groups genericFootnoteTemplate(const BibStyleRec& style)
{
    switch (style.footnote.footnoteFormat) {
    // With no groups to search, a repeated reference gets neither volume nor pages.
    case FootnoteFormat::AsInText: return {};
    case FootnoteFormat::AsBibliography: return GroupsOf(style.bibliography.templates, kGenericTemplate);
    default: return GroupsOf(style.footnote.templates, kGenericTemplate);
    }
}

} // namespace

FieldSubstitutions MakeDefaultFieldSubstiutions(const TemplateMap& templates)
{
    // Unlike TemplateFor, GroupsOf doesn't fall back on Generic, so a style without a journal
    // template gets the default groups.
    const Groups& article = GroupsOf(templates, MapRefType::GlobaltoQM(RefType::JournalArticle));
    const Groups& book = GroupsOf(templates, MapRefType::GlobaltoQM(RefType::Book));
    return {.volumePagesGroups = substitution(article, LocalField::Volume, LocalField::Doi),
            .pmcidGroups = substitution(article, LocalField::Pmcid, LocalField::PmcidSubstitute),
            .doiGroups = substitution(article, LocalField::Doi, LocalField::Url),
            .editorTranslatorGroups = editorTranslatorSubstitution(book)};
}

Groups MakeSecondaryTemplate(Groups citation)
{
    // A template that already begins with a bare author needs no change, and an empty one stays
    // empty.
    if (citation.empty() || (citation[0].fieldId == LocalField::Author && citation[0].prefix.empty()))
        return citation;
    GroupRec author{.fieldId = LocalField::Author, .suffix = L"\u00A0"};
    const auto old = std::ranges::find(citation, LocalField::Author, &GroupRec::fieldId);
    if (old != citation.end()) {
        author.style = old->style;
        // The old prefix moves behind the author, and the old suffix is dropped with its group. An
        // author with prefix "(" and suffix ", " before a year with suffix ")" prints "(Smith,
        // 1999)", and now prints "Smith (1999)".
        author.suffix += ShowQuotes(old->prefix, old->prefixQuotes);
        HideQuotes(author.suffix, author.suffixQuotes);
        // Comes after the last use of old, which this makes invalid.
        citation.erase(old);
    }
    citation.insert(citation.begin(), std::move(author));
    return citation;
}

CStyledString MakeInTextSeparator(CStyledString beforeLast)
{
    replaceFirst(beforeLast, L"&", L"and");
    return beforeLast;
}

Groups MakeRepeatedReferenceGroups(const BibStyleRec& style)
{
    Groups groups{{.prefix = style.footnote.repeated.repeatedReferenceText}};
    for (GroupRec group : genericFootnoteTemplate(style)) {
        const bool locates = group.fieldId == LocalField::CitedPages || group.fieldId == LocalField::Volume;
        // The search is in the groups built so far, so a field that the template prints twice is
        // taken once.
        if (!locates || FindGroup(groups, group.fieldId))
            continue;
        group.barBefore = true;
        FixSeparatingPunctuation(group);
        groups.push_back(std::move(group));
    }
    // The closing period is for a text that locators follow. Without any, the text stands alone
    // with whatever punctuation it has.
    if (groups.size() > 1)
        groups.push_back({.barBefore = true, .prefix = L"."});
    return groups;
}

Groups MakeDefaultShortTemplate(Groups fullForm, bool keepTitle)
{
    std::erase_if(fullForm, [&](const GroupRec& group) {
        const int field = group.fieldId;
        if (field == LocalField::Title || field == LocalField::ShortTitle)
            return !keepTitle;
        // Groups without a field hold literal text and stay.
        return field != LocalField::None && field != LocalField::Author && field != LocalField::CitedPages;
    });
    return fullForm;
}

} // namespace Orvane
