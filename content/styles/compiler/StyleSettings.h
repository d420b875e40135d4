/*
 * Ties the section and setting names of a style's source to the members of the style record.
 * VisitSettings() is the entry: it walks the whole record and calls the visitor once for each
 * setting, going through the helpers for groups of settings that recur under several sections. The
 * visitor decides what to do with a member, so this table holds no parsing. StyleCompiler::apply()
 * passes one that assigns the member whose section and name match.
 */
#pragma once

#include "bibstyle/BibStyleRec.h"

// The settings that a style's source can state, apart from its templates: `set(section, name, member)`, with
// the names of the codes in their order for a choice.

using Choices = std::initializer_list<std::string_view>;

// The position of a name is the code that gets stored, from "full names" as 0 to "none" as 5.
// Inserting or reordering names here changes what existing sources mean.
inline constexpr Choices kInitials = {"full names", "B. C.", "B.C.", "B C", "BC", "none"};

// The visitor is called with three arguments, or with four where there are choices, and with
// members of many types, so it has to be generic. It is taken by reference and must be a named
// object.
void VisitAbbreviation(auto& set, std::string_view section, Orvane::AuthListAbb& rule)
{
    set(section, "abbreviate", rule.abbreviate, Choices{"no", "et al", "ellipsis"});
    set(section, "from", rule.minAuthors);
    set(section, "keep", rule.listFirst);
    set(section, "text", rule.abbreviationText);
    set(section, "comma after several names", rule.commaAfterSeveralNames);
}

// One set of names serves authors and editors alike, and the section passed in tells them apart:
// "first" under "footnote authors" and under "footnote editors" sets different members.
void VisitNames(auto& set, std::string_view section, Orvane::AuthFmt& names)
{
    // Kept in a variable because two settings share it. The other lists last only for the call
    // they are written in, so a visitor must not hold on to them.
    const Choices orders = {"Jane Smith", "Smith, Jane", "Smith Jane"};
    set(section, "first", names.firstAuthorFormat, orders);
    set(section, "others", names.otherAuthorsFormat, orders);
    set(section, "initials", names.initialsFormat, kInitials);
    set(section, "capitals", names.capitalization, Choices{"as typed", "normal", "all", "small"});
    set(section, "separators", names.separators);
    set(section, "repeated", names.subsequentWorksFormat, Choices{"print", "omit", "replace"});
    set(section, "replacement", names.subsequentWorksText);
    // These go under the same section, so their names must differ from those above: two settings
    // with the same section and name would both be assigned by one statement.
    VisitAbbreviation(set, section, names.abbreviation);
}

// For "ambiguous: letter" the empty first choice keeps place 0, so "2001a, 2001b" gives 1 and
// "2001a, b" gives 2.
void VisitCitation(auto& set, Orvane::CitFmtRec& citation)
{
    set("citation", "template", citation.templates);
    set("citation", "author (year)", citation.secondaryTemplates);
    set("citation", "separator", citation.separator);
    set("citation", "sort", citation.sort);
    set("citation", "drop repeated authors", citation.abbreviatedCitations,
        Choices{"no", "unless suffixed", "yes"});
    set("citation", "comma between their years", citation.overrideSeparator);
    set("citation", "initials for namesakes", citation.primaryAuthorsInitials, kInitials);
    set("citation", "ambiguous: more names", citation.ambiguityExpandAuthors);
    set("citation", "ambiguous: letter", citation.ambiguityLetter, Choices{"", "2001a, 2001b", "2001a, b"});
    VisitNames(set, "citation authors", citation.authors);
    // Later citations have only a rule of abbreviation of their own, so this section knows five
    // settings and none for the order of names or initials.
    VisitAbbreviation(set, "citation authors, cited again", citation.subsequentAbbreviation);
}

// Nothing stops the walk at a match: every setting is offered for every statement. A new setting
// needs just a line here, provided that StyleCompiler has an assign() for the type of its member.
void VisitSettings(auto& set, Orvane::BibStyleRec& style)
{
    // Shared by the titles of the bibliography and of the footnotes, so both take the same words
    // for the same codes.
    const Choices capitalization = {"as typed", "headline", "sentence"};
    set("about", "full name", style.info.fullName);
    set("about", "category", style.info.category);
    set("about", "comments", style.info.comments);

    set("general", "pages", style.pageNumberFormat,
        Choices{"as typed", "123", "123-5", "123-125", "123 for journals", "123-25"});
    set("general", "punctuation", style.punctuationLanguage, Choices{"inside quotes", "outside quotes"});
    set("general", "anonymous", style.anonymous.authorFormat,
        Choices{"blank", "short title", "full title", "text", "short or full title"});
    set("general", "no date", style.fieldForms.noDateText);
    set("general", "dates", style.fieldForms.dateFormat,
        Choices{"as typed", "May 14, 2020", "14 May 2020", "2020 May 14"});
    set("general", "en dashes", style.fieldForms.enDashRanges);
    set("general", "Chicago page ranges", style.fieldForms.chicagoRanges);
    set("general", "ordinal editions", style.fieldForms.ordinalEditions);
    set("general", "anonymous titles dressed", style.fieldForms.dressedAnonymousTitles);
    set("general", "Chicago headlines", style.fieldForms.chicagoHeadlines);
    set("general", "journals", style.journalNames.format,
        Choices{"as typed", "full name", "abbreviation 1", "abbreviation 2", "abbreviation 3"});
    set("general", "journals without periods", style.journalNames.stripPeriods);
    set("general", "journals of articles only", style.journalNames.articlesOnly);

    VisitCitation(set, style.citation);

    // The two settings for a DOI are the only substitutions that can be stated. The compiler
    // derives the others from the templates, and it keeps the substitute only if its use is
    // switched on as well.
    Orvane::BibFmtRec& bibliography = style.bibliography;
    set("bibliography", "before", bibliography.prefixGroups);
    set("bibliography", "after", bibliography.suffixGroups);
    set("bibliography", "hanging indent", bibliography.layout.indent,
        Choices{"none", "all", "first", "second", "all but first"});
    set("bibliography", "sort", bibliography.sort);
    set("bibliography", "edited works last", bibliography.sortEdited);
    set("bibliography", "titles", bibliography.titleCapitalization, capitalization);
    set("bibliography", "use the substitute for a DOI", bibliography.substitutions.doiEnabled);
    set("bibliography", "substitute for a DOI", bibliography.substitutions.doiGroups);
    VisitNames(set, "bibliography authors", bibliography.authors);
    VisitNames(set, "bibliography editors", bibliography.editors);

    // The templates themselves are not visited: the compiler takes them from sections of their
    // own, "footnote templates" and "short form templates".
    Orvane::FootFmtRec& footnote = style.footnote;
    set("footnote", "format", footnote.footnoteFormat,
        Choices{"as bibliography", "as in text", "own templates"});
    set("footnote", "separator", footnote.separator);
    set("footnote", "titles", footnote.titleCapitalization, capitalization);
    set("footnote", "short forms", footnote.repeated.useShortForm);
    set("footnote", "repeated work", footnote.repeated.repeatedReferenceGroups);
    set("footnote", "repeated source", footnote.repeated.repeatedSourceFormat,
        Choices{"replace", "replace its title", "normal"});
    VisitNames(set, "footnote authors", footnote.authors);
    VisitNames(set, "footnote editors", footnote.editors);
    // Short forms have settings for authors but none for editors.
    VisitNames(set, "short form authors", footnote.repeated.shortForm.authors);
}
