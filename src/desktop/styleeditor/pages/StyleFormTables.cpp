/*
 * Describes the pages of the style editor as tables, which StyleFormPage turns into widgets. Each
 * public function builds its table at the first call and returns the same one from then on, so a
 * page can keep pointers into it. The helpers append runs of controls for one list of names,
 * chosen by a function that finds the list in a style. The order of controls carries meaning:
 * enabledBy is an index into the table, and values are stored from first to last, then afterStore
 * runs. Options hold codes of the style, while enabledAt holds positions among the options.
 */
#include "desktop/styleeditor/pages/StyleFormTables.h"

#include "foundation/files/CFileUtils.h"
#include "foundation/text/QtText.h"

#include <QDateTime>
#include <QFileInfo>

namespace StyleFormTables {

namespace {

using K = StyleControl::Kind;
using Orvane::AuthFmt;
using Orvane::BibStyleRec;
using ListOf = AuthFmt& (*)(BibStyleRec&);

// This function and the ones like it below find a list within the style they are given. The
// controls keep the function, not the address of a list, so one table serves whichever document is
// loaded or stored.
AuthFmt& citationAuthors(BibStyleRec& style)
{
    return style.citation.authors;
}
AuthFmt& bibliographyAuthors(BibStyleRec& style)
{
    return style.bibliography.authors;
}
AuthFmt& bibliographyEditors(BibStyleRec& style)
{
    return style.bibliography.editors;
}
AuthFmt& footnoteAuthors(BibStyleRec& style)
{
    return style.footnote.authors;
}
AuthFmt& footnoteEditors(BibStyleRec& style)
{
    return style.footnote.editors;
}
// The short form is a whole list format of its own. Its page has controls for a part of it, and
// footnoteLists() copies the rest from the full form.
AuthFmt& shortAuthors(BibStyleRec& style)
{
    return style.footnote.repeated.shortForm.authors;
}
AuthFmt& shortEditors(BibStyleRec& style)
{
    return style.footnote.repeated.shortForm.editors;
}

// A member of the separator set `index` of a list. A set that the list lacks shows empty and is added, with
// any before it, once one of its controls is given a value. Left empty it stays out: a list without sets is
// joined by commas, and a set of nothing would run the names together.
template <class T>
StyleValue separatorValue(ListOf list, std::size_t index, T Orvane::AuthSeps::* member)
{
    // Grows the list as needed, so it may be called only after has() or to write a value. For
    // index 1 in an empty list it adds sets 0 and 1. The reference holds until the list is resized
    // again.
    const auto setOf = [list, index](StyleEditorDocument& document) -> Orvane::AuthSeps& {
        auto& sets = list(document.style()).separators;
        if (sets.size() <= index)
            sets.resize(index + 1);
        return sets[index];
    };
    // Lets a control look for its set without adding it, so that loading a page leaves the style
    // as it was.
    const auto has = [list, index](StyleEditorDocument& document) {
        return list(document.style()).separators.size() > index;
    };
    StyleValue value;
    // Names are joined by styled text, and the limits are numbers; a StyleValue has separate
    // functions for the two.
    if constexpr (std::is_same_v<T, CStyledString>) {
        value.text = [=](StyleEditorDocument& document) {
            return has(document) ? setOf(document).*member : CStyledString();
        };
        // An existing set takes an empty text too, so the user can clear a separator. Only a
        // missing set ignores it.
        value.setText = [=](StyleEditorDocument& document, const CStyledString& text) {
            if (has(document) || !text.empty())
                setOf(document).*member = text;
        };
    } else {
        value.number = [=](StyleEditorDocument& document) {
            return has(document) ? static_cast<int>(setOf(document).*member) : 0;
        };
        // A missing set reads as 0, and writing that 0 back adds nothing, so loading and storing
        // an untouched page leaves the number of sets alone. A 4 in a missing set adds it, and its
        // empty texts then stay empty.
        value.setNumber = [=](StyleEditorDocument& document, int number) {
            if (has(document) || number != 0)
                setOf(document).*member = static_cast<T>(number);
        };
    }
    return value;
}

// Joins two steps, from the style to the list and from the list to the member, and leaves it to
// Bind to pick the functions that suit the member's type. Both steps have to return references;
// with a copy, storing would change the copy and not the style.
template <class Path>
StyleValue listValue(ListOf list, Path path)
{
    return Bind([list, path](BibStyleRec& style) -> auto& { return path(list(style)); });
}

// The list is a value known at run time, while the member is written out in the lambda, which is
// why this is a macro.
#define LIST_VALUE(list, member) listValue(list, [](AuthFmt& names) -> auto& { return names.member; })

// Appends ten controls, a heading and four fields for each of two sets, whether or not the style
// has these sets. Sets after the second have no controls. None of the ten depends on another, so
// they can stand anywhere in a table.
void addSeparatorSets(std::vector<StyleControl>& controls, ListOf list)
{
    for (std::size_t set = 0; set < 2; ++set) {
        controls.push_back(
            {K::Heading, set == 0 ? "Separators for a short list" : "Separators for a long list"});
        controls.push_back({K::Number, "Lists of at least (names):",
                            separatorValue(list, set, &Orvane::AuthSeps::minAuthors)});
        controls.push_back({K::Number, "Lists of at most (names):",
                            separatorValue(list, set, &Orvane::AuthSeps::maxAuthors)});
        controls.push_back(
            {K::Text, "Between names:", separatorValue(list, set, &Orvane::AuthSeps::betweenAuthors)});
        controls.push_back(
            {K::Text, "Before the last name:", separatorValue(list, set, &Orvane::AuthSeps::beforeLast)});
    }
}

// The et al. rule of a list, enabled while `enabler` is at `at`; returns the index of its first control.
void addAbbreviationRule(std::vector<StyleControl>& controls, ListOf list, bool offersEllipsis,
                         Orvane::AuthListAbb& (*rule)(BibStyleRec&) = nullptr)
{
    // With `rule`, the members come from the record that it returns and not from the list's own
    // abbreviation. The lambda captures plain pointers by value, as it is called long after this
    // function has returned.
    const auto value = [list, rule](auto member) {
        return Bind([list, rule, member](BibStyleRec& style) -> auto& {
            return (rule ? rule(style) : list(style).abbreviation).*member;
        });
    };
    // The index that the radio control is about to get, so it must be taken before the push. After
    // the ten separator controls and a heading, as in authorLists(), it is 11.
    const int choice = static_cast<int>(controls.size());
    std::vector<StyleControl::Option> options = {{"List every name", 0}, {"Abbreviate long lists", 1}};
    if (offersEllipsis)
        options.push_back({"Use an ellipsis before the last name", 2});
    // Code 2 has an option only where the ellipsis is offered. Elsewhere a style with code 2 shows
    // at position 1, as abbreviated, and storing the page writes 1. With the ellipsis, a code
    // beyond the options shows at position 2.
    controls.push_back({.kind = K::Radio,
                        .label = "Long lists:",
                        .value = value(&Orvane::AuthListAbb::abbreviate),
                        .options = options,
                        .unknownAt = offersEllipsis ? 2 : 1});
    // A position, which is the same as the code here because the options stand in the order 0, 1,
    // 2.
    const std::vector<int> whenAbbreviated = {1};
    controls.push_back({.kind = K::Number,
                        .label = "Lists of at least (names):",
                        .value = value(&Orvane::AuthListAbb::minAuthors),
                        .enabledBy = choice,
                        .enabledAt = whenAbbreviated});
    controls.push_back({.kind = K::Number,
                        .label = "List the first (names):",
                        .value = value(&Orvane::AuthListAbb::listFirst),
                        .enabledBy = choice,
                        .enabledAt = whenAbbreviated});
    controls.push_back({.kind = K::Text,
                        .label = "Then add:",
                        .value = value(&Orvane::AuthListAbb::abbreviationText),
                        .enabledBy = choice,
                        .enabledAt = whenAbbreviated});
    controls.push_back({.kind = K::Check,
                        .label = "In italics",
                        .value = value(&Orvane::AuthListAbb::italic),
                        .enabledBy = choice,
                        .enabledAt = whenAbbreviated});
    controls.push_back({.kind = K::Check,
                        .label = "After two names or more, a comma before it (Berg, Kim, et al.)",
                        .value = value(&Orvane::AuthListAbb::commaAfterSeveralNames),
                        .enabledBy = choice,
                        .enabledAt = whenAbbreviated});
    // The rule has six controls without this one and seven with it, so whatever is appended
    // afterwards has to take its index from the size of the vector, not from a fixed number.
    if (offersEllipsis)
        controls.push_back({.kind = K::Text,
                            .label = "Ellipsis:",
                            .value = value(&Orvane::AuthListAbb::ellipsis),
                            .enabledBy = choice,
                            .enabledAt = {2}});
}

// Appends two controls, of which the text is enabled only while the third option is chosen. Its
// index comes from the current size, so the pair can follow any other controls.
void addSubsequentWorks(std::vector<StyleControl>& controls, ListOf list)
{
    const int choice = static_cast<int>(controls.size());
    controls.push_back({.kind = K::Radio,
                        .label = "Works that follow another of the same authors:",
                        .value = LIST_VALUE(list, subsequentWorksFormat),
                        .options = {{"Print the authors", 0},
                                    {"Leave the authors out", 1},
                                    {"Replace the authors with:", 2}}});
    controls.push_back({.kind = K::Text,
                        .label = "Replacement:",
                        .value = LIST_VALUE(list, subsequentWorksText),
                        .enabledBy = choice,
                        .enabledAt = {2}});
}

// The tables copy these lists of options when they are first asked for. That has to happen after
// the globals of this file are initialised, so not from the constructor of a global in another
// file.
const std::vector<StyleControl::Option> kNameOrders = {
    {"Jane Smith", 0}, {"Smith, Jane", 1}, {"Smith Jane", 2}};
const std::vector<StyleControl::Option> kCapitalizations = {
    {"As typed", 0}, {"Normal", 1}, {"ALL CAPITALS", 2}, {"Small capitals", 3}};
// The choice of surnames alone comes second, after full names.
const std::vector<StyleControl::Option> kInitials = {{"Full names", 0}, {"Surnames only", 5}, {"B. C.", 1},
                                                     {"B.C.", 2},       {"B C", 3},           {"BC", 4}};

// Appends five controls that don't depend on each other, which lets footnoteNames() use it twice
// in one table and CitationAuthorNames() count on from its end.
void addNames(std::vector<StyleControl>& controls, ListOf list)
{
    controls.push_back({.kind = K::Choice,
                        .label = "First name in the list:",
                        .value = LIST_VALUE(list, firstAuthorFormat),
                        .options = kNameOrders});
    controls.push_back({.kind = K::Choice,
                        .label = "Other names:",
                        .value = LIST_VALUE(list, otherAuthorsFormat),
                        .options = kNameOrders});
    controls.push_back({.kind = K::Choice,
                        .label = "Capitalization:",
                        .value = LIST_VALUE(list, capitalization),
                        .options = kCapitalizations});
    controls.push_back({.kind = K::Check,
                        .label = "Capitalize only the last name",
                        .value = LIST_VALUE(list, capitalizeLastNameOnly)});
    // Here positions and codes differ: code 1 shows at position 2 as "B. C.", and choosing the
    // second item stores 5. An enabledAt that refers to this popup would have to name the
    // position.
    controls.push_back({.kind = K::Choice,
                        .label = "Initials:",
                        .value = LIST_VALUE(list, initialsFormat),
                        .options = kInitials});
}

// `bibliography` decides no more than whether the ellipsis is offered. The list itself comes from
// `list`, so the two have to be passed to match.
StyleFormTable authorLists(ListOf list, bool bibliography, bool subsequentWorks)
{
    StyleFormTable table;
    addSeparatorSets(table.controls, list);
    table.controls.push_back({K::Heading, "Abbreviated lists"});
    addAbbreviationRule(table.controls, list, bibliography);
    if (subsequentWorks) {
        table.controls.push_back({K::Heading, "Works of the same authors"});
        addSubsequentWorks(table.controls, list);
    }
    return table;
}

// Footnotes keep a short form of each list, which shares the separators and the subsequent works.
StyleFormTable footnoteLists(ListOf list, ListOf shortList, bool subsequentWorks)
{
    StyleFormTable table;
    // Separators and subsequent works get controls for the full form only. The short form has an
    // abbreviation rule of its own below.
    addSeparatorSets(table.controls, list);
    table.controls.push_back({K::Heading, "Abbreviated lists"});
    addAbbreviationRule(table.controls, list, false);
    table.controls.push_back({K::Heading, "Abbreviated lists in short forms"});
    addAbbreviationRule(table.controls, shortList, false);
    if (subsequentWorks) {
        table.controls.push_back({K::Heading, "Works of the same authors"});
        addSubsequentWorks(table.controls, list);
    }
    // Runs once the rows are stored, so it copies what the user has just entered. Subsequent works
    // are copied even when the page has no controls for them, and then the short form takes what
    // the style already held for the full one.
    table.afterStore = [list, shortList](BibStyleRec& style) {
        AuthFmt& full = list(style);
        AuthFmt& brief = shortList(style);
        // Keeps the two sets that have controls and drops any more, in the full form as well as in
        // the copy. The minimum keeps resize() from adding sets: a list with none stays without,
        // and one with three is cut to two.
        full.separators.resize(std::min<std::size_t>(full.separators.size(), 2));
        brief.separators = full.separators;
        brief.subsequentWorksFormat = full.subsequentWorksFormat;
        brief.subsequentWorksText = full.subsequentWorksText;
    };
    return table;
}

StyleFormTable names(ListOf list)
{
    StyleFormTable table;
    addNames(table.controls, list);
    return table;
}

// Unlike the lists, nothing is copied here afterwards: each form has its own five controls and
// keeps its own values.
StyleFormTable footnoteNames(ListOf list, ListOf shortList)
{
    StyleFormTable table;
    addNames(table.controls, list);
    table.controls.push_back({K::Heading, "In short forms"});
    addNames(table.controls, shortList);
    return table;
}

const std::vector<StyleControl::Option> kTitleCapitalizations = {
    {"Leave titles as typed", 0}, {"Headline Style Capitalization", 1}, {"Sentence style capitalization", 2}};

// `of` is a plain function pointer, to which a lambda converts only if it captures nothing. It
// finds the record in the bibliography or the footnotes, and `flag` and `groups` add the member to
// it.
StyleFormTable substitutions(Orvane::FieldSubstitutions& (*of)(BibStyleRec&))
{
    const auto flag = [of](bool Orvane::FieldSubstitutions::* member) {
        return Bind([of, member](BibStyleRec& style) -> auto& { return of(style).*member; });
    };
    const auto groups = [of](Orvane::Groups Orvane::FieldSubstitutions::* member) {
        return Bind([of, member](BibStyleRec& style) -> auto& { return of(style).*member; });
    };
    // The local numbers that a template's refType takes. The type decides which fields the insert
    // popup offers: those of a journal article for the first three replacements, those of a book
    // for the editors.
    constexpr int kJournalArticle = MapRefType::GlobaltoQM(RefType::JournalArticle);
    constexpr int kBook = MapRefType::GlobaltoQM(RefType::Book);
    using F = Orvane::FieldSubstitutions;
    // Each check box is followed by its template, so the boxes are at 0, 2, 4 and 6 and the
    // templates name them by these numbers. A control put in between shifts them, and each
    // enabledBy after it has to change too.
    return {{
        {.kind = K::Check,
         .label = "When a work has no volume and pages, print instead:",
         .value = flag(&F::volumePagesEnabled)},
        {.kind = K::Template,
         .label = "Volume and pages replacement",
         .value = groups(&F::volumePagesGroups),
         .enabledBy = 0,
         .enabledAt = {1},
         .refType = kJournalArticle,
         .insertsTypeFields = true},
        {.kind = K::Check,
         .label = "When a work has no PMCID, print instead:",
         .value = flag(&F::pmcidEnabled)},
        {.kind = K::Template,
         .label = "PMCID replacement",
         .value = groups(&F::pmcidGroups),
         .enabledBy = 2,
         .enabledAt = {1},
         .refType = kJournalArticle,
         .insertsTypeFields = true},
        {.kind = K::Check, .label = "When a work has no DOI, print instead:", .value = flag(&F::doiEnabled)},
        {.kind = K::Template,
         .label = "DOI replacement",
         .value = groups(&F::doiGroups),
         .enabledBy = 4,
         .enabledAt = {1},
         .refType = kJournalArticle,
         .insertsTypeFields = true},
        {.kind = K::Check,
         .label = "When the editors are the translators, print instead:",
         .value = flag(&F::editorTranslatorEnabled)},
        {.kind = K::Template,
         .label = "Editor and translator replacement",
         .value = groups(&F::editorTranslatorGroups),
         .enabledBy = 6,
         .enabledAt = {1},
         .refType = kBook,
         .insertsTypeFields = true},
    }};
}

// Empty for a document that has no path yet. Qt gives an invalid time where a file system doesn't
// record the one asked for, as can happen with the time of birth, and it is passed on to
// LongDateText() as it is.
QString fileDate(StyleEditorDocument& document, QFileDevice::FileTime which)
{
    if (document.path().empty())
        return {};
    return LongDateText(QFileInfo(document.path().qstring()).fileTime(which));
}

// One layout for two sets of members. Each control gets a pair of member pointers, the figure's
// first, and `tables` picks one of them. The two of a pair need the same type, since they meet in
// one conditional expression.
StyleFormTable figures(bool tables)
{
    using I = Orvane::ImageFmtRec;
    const auto member = [tables](auto figure, auto table) {
        return Bind([=](BibStyleRec& style) -> auto& { return style.figures.*(tables ? table : figure); });
    };
    return {{
        {.kind = K::Radio,
         .label = "Place them:",
         .value = member(&I::figurePlacement, &I::tablePlacement),
         .options = {{"In the text, after the paragraph that cites them", 0},
                     {"At the end of the document", 1}}},
        {.kind = K::Radio,
         .label = "Captions:",
         .value = member(&I::figureCaption, &I::tableCaption),
         .options = {{"Above", 0}, {"Below", 1}}},
        {.kind = K::Check,
         .label = "Caption on a line of its own",
         .value = member(&I::figureSeparateLines, &I::tableSeparateLines)},
    }};
}

} // namespace

// The rows of kind Info are worked out anew at each load, from the document or from its file, and
// StoreData passes over them. The other rows are written back to the style.
const StyleFormTable& About()
{
    static const StyleFormTable table{{
        {.kind = K::Info,
         .label = "Style name:",
         .info = [](StyleEditorDocument& document) { return document.displayName(); }},
        {.kind = K::Text, .label = "Full name:", .value = STYLE_VALUE(info.fullName)},
        {.kind = K::Text, .label = "Based on:", .value = STYLE_VALUE(info.basedOn)},
        {.kind = K::Text, .label = "Category:", .value = STYLE_VALUE(info.category)},
        {.kind = K::Text, .label = "Publisher:", .value = STYLE_VALUE(info.publisher)},
        {.kind = K::Text, .label = "Publisher's web address:", .value = STYLE_VALUE(info.publisherUrl)},
        {.kind = K::Info,
         .label = "Created:",
         .info =
             [](StyleEditorDocument& document) { return fileDate(document, QFileDevice::FileBirthTime); }},
        {.kind = K::Info,
         .label = "Modified:",
         .info =
             [](StyleEditorDocument& document) {
                 return fileDate(document, QFileDevice::FileModificationTime);
             }},
        {.kind = K::Comments, .label = "Comments:", .value = STYLE_VALUE(info.comments)},
    }};
    return table;
}

// The third value of an option is the key of a note, which makes the page add a label under the
// popup and change its text with the choice. One option with a note is enough for that.
const StyleFormTable& Punctuation()
{
    static const StyleFormTable table{{
        {.kind = K::Choice,
         .label = "Punctuation at quotation marks:",
         .value = STYLE_VALUE(punctuationLanguage),
         .options = {{"Inside the quotation marks", 0, "IDS_PUNCTUATION_INSIDE"},
                     {"Outside the quotation marks", 1, "IDS_PUNCTUATION_OUTSIDE"}}},
        {K::Heading, "Dates and editions"},
        {.kind = K::Choice,
         .label = "Dates:",
         .value = STYLE_VALUE(fieldForms.dateFormat),
         .options = {{"As typed", 0}, {"May 14, 2020", 1}, {"14 May 2020", 2}, {"2020 May 14", 3}}},
        {.kind = K::Text, .label = "For a work without a year:", .value = STYLE_VALUE(fieldForms.noDateText)},
        {.kind = K::Check,
         .label = "Editions typed as numbers are ordinals (2nd)",
         .value = STYLE_VALUE(fieldForms.ordinalEditions)},
        {K::Heading, "Titles"},
        {.kind = K::Check,
         .label =
             "Headline style leaves every preposition small, as the Chicago Manual does (across, between)",
         .value = STYLE_VALUE(fieldForms.chicagoHeadlines)},
    }};
    return table;
}

// Options stand in reading order, not by code: "Use this text:" is code 3 but the fifth option.
// The text field is therefore enabled at position 4. With a 3 there it would go with "Use the
// title", which is code 2.
const StyleFormTable& AnonymousWorks()
{
    static const StyleFormTable table{{
        {.kind = K::Radio,
         .label = "When a work has no author:",
         .value = STYLE_VALUE(anonymous.authorFormat),
         .options = {{"Leave the author blank", 0},
                     {"Use the short title", 1},
                     {"Use the short title, or else the title", 4},
                     {"Use the title", 2},
                     {"Use this text:", 3}}},
        {.kind = K::Text,
         .label = "Text for the author:",
         .value = STYLE_VALUE(anonymous.titleText),
         .enabledBy = 0,
         .enabledAt = {4}},
        {.kind = K::Check,
         .label = "A title in place of the authors keeps its quotation marks or italics",
         .value = STYLE_VALUE(fieldForms.dressedAnonymousTitles)},
    }};
    return table;
}

// Code 5 stands between 2 and 3 so that the options run from fewer digits to more. A style with
// code 3 thus shows the fifth button, and storing it writes 3 again.
const StyleFormTable& PageNumbers()
{
    static const StyleFormTable table{{
        {.kind = K::Radio,
         .label = "Page numbers:",
         .value = STYLE_VALUE(pageNumberFormat),
         .options = {{"As typed", 0},
                     {"First page only (123)", 1},
                     {"As few digits as possible (123-5)", 2},
                     {"Two digits at least (123-25)", 5},
                     {"All digits (123-125)", 3},
                     {"First page for journals, all digits for others", 4}}},
        {.kind = K::Check,
         .label = "An en dash between the first and the last page",
         .value = STYLE_VALUE(fieldForms.enDashRanges)},
        {.kind = K::Check,
         .label = "Abbreviate ranges as the Chicago Manual does (101-8, 321-28, 1496-1504)",
         .value = STYLE_VALUE(fieldForms.chicagoRanges)},
    }};
    return table;
}

// "As typed" is code 0 but comes last, at position 4. A code that isn't listed shows at position
// 0, since unknownAt is left at 0, and would be stored as 1, the full name.
const StyleFormTable& JournalNames()
{
    static const StyleFormTable table{{
        {.kind = K::Radio,
         .label = "Journal names:",
         .value = STYLE_VALUE(journalNames.format),
         .options = {{"Full journal name", 1},
                     {"Abbreviation 1", 2},
                     {"Abbreviation 2", 3},
                     {"Abbreviation 3", 4},
                     {"As typed", 0}}},
        {.kind = K::Check,
         .label = "Remove the periods of abbreviations",
         .value = STYLE_VALUE(journalNames.stripPeriods)},
        {.kind = K::Check,
         .label = "Only for journal articles",
         .value = STYLE_VALUE(journalNames.articlesOnly)},
    }};
    return table;
}

// The check box can be changed only with the second option, a list for each section. With another
// option it is greyed out, but its value is kept and still stored.
const StyleFormTable& Sections()
{
    static const StyleFormTable table{{
        {.kind = K::Radio,
         .label = "A document with sections has:",
         .value = STYLE_VALUE(sections.sectionFormatting),
         .options = {{"One reference list at the end", 0},
                     {"A reference list for each section", 1},
                     {"Both", 2}}},
        {.kind = K::Check,
         .label = "Numbers run through the whole document",
         .value = STYLE_VALUE(sections.asIfBothButNot),
         .enabledBy = 0,
         .enabledAt = {1}},
    }};
    return table;
}

// The heading counts as control 0, so the check boxes that enable a popup are at 1, 4 and 6. Each
// pair has a flag and a code, stored separately: turning the box off keeps the chosen code. The
// codes for title and letters start at 1, so a 0 there shows the first option and is stored as 1,
// whatever the flag says.
const StyleFormTable& CitationAmbiguity()
{
    static const StyleFormTable table{{
        {K::Heading, "When two citations would read the same"},
        {.kind = K::Check,
         .label = "Add the authors' initials",
         .value = STYLE_VALUE(citation.ambiguityInitials.on)},
        {.kind = K::Choice,
         .label = "Initials:",
         .value = STYLE_VALUE(citation.ambiguityInitials.code),
         .options = {{"Full names", 0}, {"B. C.", 1}, {"B.C.", 2}, {"B C", 3}, {"BC", 4}},
         .enabledBy = 1,
         .enabledAt = {1}},
        {.kind = K::Check,
         .label = "List more authors",
         .value = STYLE_VALUE(citation.ambiguityExpandAuthors)},
        {.kind = K::Check, .label = "Add the title", .value = STYLE_VALUE(citation.ambiguityTitle.on)},
        {.kind = K::Choice,
         .label = "Title:",
         .value = STYLE_VALUE(citation.ambiguityTitle.code),
         .options = {{"Short title", 1}, {"Full title", 2}},
         .enabledBy = 4,
         .enabledAt = {1}},
        {.kind = K::Check,
         .label = "Add a letter after the year",
         .value = STYLE_VALUE(citation.ambiguityLetter.on)},
        {.kind = K::Choice,
         .label = "Letters:",
         .value = STYLE_VALUE(citation.ambiguityLetter.code),
         .options = {{"2001a, 2001b", 1}, {"2001a, b", 2}},
         .enabledBy = 6,
         .enabledAt = {1}},
    }};
    return table;
}

const StyleFormTable& CitationAuthorLists()
{
    // The helpers append to a table, so it is put together in a lambda that runs once, for the
    // first call, and what it returns becomes the static table.
    static const StyleFormTable table = [] {
        StyleFormTable lists;
        addSeparatorSets(lists.controls, citationAuthors);
        lists.controls.push_back({K::Heading, "Authors in the text: Author (Year)"});
        lists.controls.push_back({K::Text, "Between two names:", STYLE_VALUE(citation.inTextBetweenTwo)});
        lists.controls.push_back({K::Text, "Before the last name:", STYLE_VALUE(citation.inTextBeforeLast)});
        lists.controls.push_back({K::Heading, "The first citation of a work"});
        // The two rules on this page can share labels and code because each finds its own radio
        // control by index: the first is at 14, the second, seven further on, at 21.
        addAbbreviationRule(lists.controls, citationAuthors, false);
        lists.controls.push_back({K::Heading, "Later citations of a work"});
        // The lambda leads the controls to the record for later citations. The list is still
        // passed, but with a rule given its own abbreviation isn't used, so the two sections don't
        // write to the same members.
        addAbbreviationRule(
            lists.controls, citationAuthors, false,
            [](BibStyleRec& style) -> Orvane::AuthListAbb& { return style.citation.subsequentAbbreviation; });
        return lists;
    }();
    return table;
}

// Starts from the five controls for names and adds those on repeated authors. Several of these
// show a setting that has no simple number behind it, so their functions are written out instead
// of made by Bind.
const StyleFormTable& CitationAuthorNames()
{
    static const StyleFormTable table = [] {
        StyleFormTable page = names(citationAuthors);
        StyleValue primary;
        primary.number = [](StyleEditorDocument& document) {
            return document.style().citation.primaryAuthorsInitials.on ? 1 : 0;
        };
        // The initials of first authors who share a surname are those of the list.
        primary.setNumber = [](StyleEditorDocument& document, int on) {
            // Writes the flag and the code together. The popup for the initials is an earlier row
            // of this page and has been stored by now, so the code is the one just chosen and not
            // the one loaded.
            auto& citation = document.style().citation;
            citation.primaryAuthorsInitials = {citation.authors.initialsFormat, on != 0};
        };
        // One setting with three states is shown as two check boxes. This one is on for both On
        // and UnlessSuffixed, and the next one tells those two apart.
        StyleValue abbreviated;
        abbreviated.number = [](StyleEditorDocument& document) {
            return document.style().citation.abbreviatedCitations != Orvane::AbbreviatedCitations::Off ? 1
                                                                                                       : 0;
        };
        // Can write only Off or On, so a style with UnlessSuffixed passes through On here until
        // exceptSuffixed, a later row, sets it again. The two rows have to stay in this order.
        abbreviated.setNumber = [](StyleEditorDocument& document, int on) {
            document.style().citation.abbreviatedCitations =
                on ? Orvane::AbbreviatedCitations::On : Orvane::AbbreviatedCitations::Off;
        };
        StyleValue exceptSuffixed;
        exceptSuffixed.number = [](StyleEditorDocument& document) {
            return document.style().citation.abbreviatedCitations ==
                           Orvane::AbbreviatedCitations::UnlessSuffixed
                       ? 1
                       : 0;
        };
        // Leaves Off alone, so that this box, which may still be on while it is disabled, can't
        // turn the setting on again. With both boxes on, the first writes On and this one makes it
        // UnlessSuffixed.
        exceptSuffixed.setNumber = [](StyleEditorDocument& document, int on) {
            auto& citations = document.style().citation.abbreviatedCitations;
            if (citations != Orvane::AbbreviatedCitations::Off)
                citations =
                    on ? Orvane::AbbreviatedCitations::UnlessSuffixed : Orvane::AbbreviatedCitations::On;
        };
        // The index of the heading that comes next, 5 after the five controls for names. So first
        // + 2 is the box for citing works together, at 7, and first + 4 the one for the separator,
        // at 9.
        const int first = static_cast<int>(page.controls.size());
        page.controls.insert(
            page.controls.end(),
            {
                {K::Heading, "Repeated authors"},
                {.kind = K::Check,
                 .label = "Surnames only, but initials for first authors who share a surname",
                 .value = primary},
                {.kind = K::Check,
                 .label = "Cite works of the same authors together: (Smith 1999, 2001)",
                 .value = abbreviated},
                {.kind = K::Check,
                 .label = "Except for citations with a suffix",
                 .value = exceptSuffixed,
                 .enabledBy = first + 2,
                 .enabledAt = {1}},
                {.kind = K::Check,
                 .label = "Separate their years with:",
                 .value = STYLE_VALUE(citation.overrideSeparator),
                 .enabledBy = first + 2,
                 .enabledAt = {1}},
                {.kind = K::Text,
                 .label = "Separator:",
                 .value = STYLE_VALUE(citation.abbreviatedSeparator),
                 .enabledBy = first + 4,
                 .enabledAt = {1}},
            });
        return page;
    }();
    return table;
}

// The controls for grouped works form a chain: the box at 2 enables 3 and 4, and the box at 4
// enables 5 to 8. While 2 is off, all of 3 to 8 are off, even if the box at 4 is still checked,
// because a control is also off while its enabler is.
const StyleFormTable& CitationNumbering()
{
    static const StyleFormTable table{{
        {.kind = K::Check,
         .label = "Ranges of numbers: [1-3] for [1,2,3]",
         .value = STYLE_VALUE(citation.numberRanges.useNumberRanges)},
        {K::Heading, "Works first cited together"},
        {.kind = K::Check,
         .label = "Share one number and one entry",
         .value = STYLE_VALUE(citation.groupedRefs.useGroupReferences)},
        {.kind = K::Text,
         .label = "Between the works of an entry:",
         .value = STYLE_VALUE(citation.groupedRefs.groupSeparator),
         .enabledBy = 2,
         .enabledAt = {1}},
        {.kind = K::Check,
         .label = "Tell the works apart by letters",
         .value = STYLE_VALUE(citation.groupedRefs.useLetters),
         .enabledBy = 2,
         .enabledAt = {1}},
        {.kind = K::Choice,
         .label = "Letters:",
         .value = STYLE_VALUE(citation.groupedRefs.letterStyle),
         .options = {{"a, b, c", 0}, {"A, B, C", 1}},
         .enabledBy = 4,
         .enabledAt = {1}},
        {.kind = K::Choice,
         .label = "Citation of one work:",
         .value = STYLE_VALUE(citation.groupedRefs.letterNumberFormat),
         .options = {{"1a", 2}, {"1(a)", 0}, {"1[a]", 1}, {"1", 3}},
         .unknownAt = 2,
         .enabledBy = 4,
         .enabledAt = {1}},
        {.kind = K::Text,
         .label = "Before the letter in the bibliography:",
         .value = STYLE_VALUE(citation.groupedRefs.letterPrefix),
         .enabledBy = 4,
         .enabledAt = {1}},
        {.kind = K::Text,
         .label = "After the letter in the bibliography:",
         .value = STYLE_VALUE(citation.groupedRefs.letterSuffix),
         .enabledBy = 4,
         .enabledAt = {1}},
    }};
    return table;
}

const StyleFormTable& BibliographyFieldSubstitutions()
{
    static const StyleFormTable table =
        substitutions([](BibStyleRec& style) -> auto& { return style.bibliography.substitutions; });
    return table;
}

// Both templates have an insert popup that works only while its own field has the focus, so at
// most one of the two can be used at a time. They name no reference type and keep the generic
// template, with the inserts listed here beside the special characters.
const StyleFormTable& BibliographyLayout()
{
    static const StyleFormTable table{{
        {.kind = K::Choice,
         .label = "Hanging indent:",
         .value = STYLE_VALUE(bibliography.layout.indent),
         .options = {{"None", 0},
                     {"All paragraphs", 1},
                     {"First paragraph only", 2},
                     {"Second paragraph only", 3},
                     {"All but the first paragraph", 4}}},
        {.kind = K::Template,
         .label = "Start each reference with:",
         .value = STYLE_VALUE(bibliography.prefixGroups),
         .insertNames = {"Reference Type", "Label", "Citation", "Bibliography Number", "Record Number"},
         .insertsFollowFocus = true},
        {.kind = K::Template,
         .label = "End each reference with:",
         .value = STYLE_VALUE(bibliography.suffixGroups),
         .insertNames = {"Label", "Keywords", "Abstract", "Notes", "Record Number"},
         .insertsFollowFocus = true},
    }};
    return table;
}

const StyleFormTable& BibliographyAuthorLists()
{
    static const StyleFormTable table = authorLists(bibliographyAuthors, true, true);
    return table;
}

const StyleFormTable& BibliographyAuthorNames()
{
    static const StyleFormTable table = names(bibliographyAuthors);
    return table;
}

// Without the section on works of the same authors, which the list of authors has. Both offer the
// ellipsis.
const StyleFormTable& BibliographyEditorLists()
{
    static const StyleFormTable table = authorLists(bibliographyEditors, true, false);
    return table;
}

const StyleFormTable& BibliographyEditorNames()
{
    static const StyleFormTable table = names(bibliographyEditors);
    return table;
}

const StyleFormTable& BibliographyTitles()
{
    static const StyleFormTable table{{
        {.kind = K::Radio,
         .label = "Titles:",
         .value = STYLE_VALUE(bibliography.titleCapitalization),
         .options = kTitleCapitalizations},
    }};
    return table;
}

// The first function finds the full form and the second the short one. The order matters: after
// storing, the separators and subsequent works of the first overwrite those of the second.
const StyleFormTable& FootnoteAuthorLists()
{
    static const StyleFormTable table = footnoteLists(footnoteAuthors, shortAuthors, true);
    return table;
}

const StyleFormTable& FootnoteAuthorNames()
{
    static const StyleFormTable table = footnoteNames(footnoteAuthors, shortAuthors);
    return table;
}

const StyleFormTable& FootnoteEditorLists()
{
    static const StyleFormTable table = footnoteLists(footnoteEditors, shortEditors, false);
    return table;
}

const StyleFormTable& FootnoteEditorNames()
{
    static const StyleFormTable table = footnoteNames(footnoteEditors, shortEditors);
    return table;
}

const StyleFormTable& FootnoteFieldSubstitutions()
{
    static const StyleFormTable table =
        substitutions([](BibStyleRec& style) -> auto& { return style.footnote.substitutions; });
    return table;
}

// Two groups of controls, led by the radio controls at 0 and 2. What depends on them is enabled at
// position 0, "Is replaced with:".
const StyleFormTable& FootnoteRepeatedCitations()
{
    static const StyleFormTable table = [] {
        // The buttons for this have codes 0 and 2 only. Any other code shows the first, as
        // unknownAt is 0, and the check box made from secondaryOnly adds the finer distinction.
        StyleValue sourceFormat = STYLE_VALUE(footnote.repeated.repeatedSourceFormat);
        StyleValue secondaryOnly;
        secondaryOnly.number = [](StyleEditorDocument& document) {
            return document.style().footnote.repeated.repeatedSourceFormat ==
                           Orvane::RepeatedSource::ReplaceSecondaryTitle
                       ? 1
                       : 0;
        };
        // Adjusts what the radio control, an earlier row, has just stored. Normal stays as it is,
        // even with this box checked but disabled. Otherwise the box decides between replacing the
        // secondary title and replacing the source.
        secondaryOnly.setNumber = [](StyleEditorDocument& document, int on) {
            auto& format = document.style().footnote.repeated.repeatedSourceFormat;
            if (format != Orvane::RepeatedSource::Normal)
                format = on ? Orvane::RepeatedSource::ReplaceSecondaryTitle : Orvane::RepeatedSource::Replace;
        };
        StyleFormTable page{{
            {.kind = K::Radio,
             .label = "A citation of the work cited just before:",
             .value = STYLE_VALUE(footnote.repeated.repeatedReferenceFormat),
             .options = {{"Is replaced with:", 0},
                         {"Leaves out what repeats", 1},
                         {"Is printed in full", 2}}},
            {.kind = K::Template,
             .label = "Replacement:",
             .value = STYLE_VALUE(footnote.repeated.repeatedReferenceGroups),
             .enabledBy = 0,
             .enabledAt = {0},
             .insertNames = {"Cited Pages"}},
            {.kind = K::Radio,
             .label = "A source cited just before:",
             .value = sourceFormat,
             .options = {{"Is replaced with:", 0}, {"Is printed in full", 2}}},
            {.kind = K::Text,
             .label = "Replacement:",
             .value = STYLE_VALUE(footnote.repeated.repeatedSourceText),
             .enabledBy = 2,
             .enabledAt = {0}},
            {.kind = K::Check,
             .label = "Replace only the secondary title",
             .value = secondaryOnly,
             .enabledBy = 2,
             .enabledAt = {0}},
        }};
        // The text of the replacement's first group without a field stands for the whole of it.
        page.afterStore = [](BibStyleRec& style) {
            auto& repeated = style.footnote.repeated;
            // With a group for the cited pages and then one without a field whose prefix is
            // "Ibid.", the text becomes "Ibid.". If each group has a field, or there are no
            // groups, repeatedReferenceText keeps the value it had.
            const auto plain = std::ranges::find(repeated.repeatedReferenceGroups, Orvane::LocalField::None,
                                                 &Orvane::GroupRec::fieldId);
            if (plain != repeated.repeatedReferenceGroups.end())
                repeated.repeatedReferenceText = plain->prefix;
        };
        return page;
    }();
    return table;
}

const StyleFormTable& FootnoteTitles()
{
    static const StyleFormTable table{{
        {.kind = K::Radio,
         .label = "Titles:",
         .value = STYLE_VALUE(footnote.titleCapitalization),
         .options = kTitleCapitalizations},
    }};
    return table;
}

const StyleFormTable& Figures()
{
    static const StyleFormTable table = figures(false);
    return table;
}

const StyleFormTable& Tables()
{
    static const StyleFormTable table = figures(true);
    return table;
}

// These members aren't split into one for figures and one for tables, so they are bound directly
// and not through figures(). For the page break, code 1 is the first button, so a code other than
// 0 or 1 would show and be stored as 1.
const StyleFormTable& FigureSeparation()
{
    static const StyleFormTable table{{
        {.kind = K::Choice,
         .label = "Blank lines around them:",
         .value = STYLE_VALUE(figures.separationFromText),
         .options = {{"None", 0}, {"1", 1}, {"2", 2}, {"3", 3}}},
        {.kind = K::Choice,
         .label = "Blank lines between them:",
         .value = STYLE_VALUE(figures.separationBetween),
         .options = {{"None", 0}, {"1", 1}, {"2", 2}, {"3", 3}}},
        {.kind = K::Check,
         .label = "A period after the label (Figure 1.)",
         .value = STYLE_VALUE(figures.periodAfterLabel)},
        {.kind = K::Check,
         .label = "A period after the caption",
         .value = STYLE_VALUE(figures.periodAfterCaption)},
        {.kind = K::Radio,
         .label = "At the end of the document:",
         .value = STYLE_VALUE(figures.pageBreak),
         .options = {{"Each on a page of its own", 1}, {"One after the other", 0}}},
    }};
    return table;
}

} // namespace StyleFormTables
