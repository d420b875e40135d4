/*
 * Formats a fixed set of sample works under many style settings and compares the printed text with
 * expected strings. Case extends Document with the sample records and a plain style; a table row
 * changes it, and expectAll gives every row a Case of its own before it reads the citations or the
 * bibliography. The tests on categories, sections, indents and citation positions read the
 * FormatResult directly, as they check more than text. The page range tests call FormatPages with
 * no document at all. In expected strings " / " parts one entry or citation group from the next,
 * while asterisks, "^" and "#" mark italics, superscript and small capitals.
 */
#include "Document.h"

#include "bibstyle/DerivedSettings.h"
#include "engine/format/PageRange.h"
#include "foundation/text/TextPieces.h"
#include "support/engine/TestLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;
using namespace Orvane;

// Each value is the index of a record in the request, so the order must match the add() calls in
// Case's constructor: SmithLi is 0 and Edited is 11. A new sample belongs at the end of both, or
// the names after it point to the wrong works.
enum Sample {
    SmithLi,
    Trio,
    OtherTrio,
    JohnSmith,
    Jane1999,
    Jane2001,
    Jane2001Too,
    Adams,
    Nameless,
    Chapter,
    OtherChapter,
    Edited
};

// Names in the author text are parted by a carriage return. The type matters to rows that rely on
// per-type templates, journal titles or ordinal editions, so a work is a journal article unless
// the caller says otherwise.
QMRecord work(const wchar_t* authors, const wchar_t* year, const wchar_t* title,
              RefType type = RefType::JournalArticle)
{
    return MakeRecord({{Field::Author, authors}, {Field::Year, year}, {Field::Title, title}}, type);
}

// Every chapter made here has the same book title, editors, year and pages. Two of them cited
// together therefore share their source, which the "Ibid." rows for repeated sources need, and the
// two editors call for plural labels.
QMRecord chapter(const wchar_t* author, const wchar_t* title)
{
    return MakeRecord({{Field::Author, author},
                       {Field::Year, L"1990"},
                       {Field::Title, title},
                       {Field::SecondaryTitle, L"Essays"},
                       {Field::SecondaryAuthor, L"Ede, Eve\rFox, Fay"},
                       {Field::Pages, L"10-19"}},
                      RefType::BookSection);
}

// A plain style, and the sample works.
struct Case : Document {
    // These references are bound to the style inside this same object. A copied Case would keep
    // them bound to the original's style, so the tests pass a Case by reference.
    CitFmtRec& citation = style.citation;
    BibFmtRec& bib = style.bibliography;
    FootFmtRec& note = style.footnote;

    // Records come first, in the order of Sample, then the plain style. A row runs after all of
    // this, so whatever it sets replaces these values.
    Case()
    {
        // One author is typed surname first and the other given name first, and both have to print
        // alike as "Smith & Li". The title's capitals in "DNA" and "Mice" serve the capitalization
        // rows, where the first must stay and the second may go.
        add(MakeRecord({{Field::Author, L"Smith, Jane A.\rBo Li"},
                        {Field::Year, L"2001"},
                        {Field::Title, L"Cell growth in DNA of Mice"},
                        {Field::ShortTitle, L"Cells"},
                        {Field::SecondaryTitle, L"J. Cell Biol."},
                        {Field::Volume, L"12"},
                        {Field::Pages, L"123-125"}}));
        // This work and the next differ in their second author alone, Li or Kim. Cut to one name,
        // both read "Smith et al., 2001", so they are ambiguous until a second name or a letter is
        // added.
        add(work(L"Smith, Jane\rLi, Bo\rWu, Al", L"2001", L"Zinc"));
        add(work(L"Smith, Jane\rKim, Su\rWu, Al", L"2001", L"Iron"));
        // Shares surname and year with the Jane Smith works of 2001, so that a given name is what
        // tells the citations apart.
        add(work(L"Smith, John", L"2001", L"Tin"));
        add(work(L"Smith, Jane", L"1999", L"Gold"));
        // The same author and year as the next work: more names or given names cannot separate the
        // two, which leaves a letter or the title. The leading "The" is there for the stop word
        // row.
        add(work(L"Smith, Jane", L"2001", L"The Lead"));
        add(work(L"Smith, Jane", L"2001", L"Neon"));
        add(work(L"Adams, Zed", L"2005", L"Salt", RefType::Book));
        // Has no author, so the anonymous settings decide what stands in the author's place. The
        // short title differs from the full one to show which of them was used.
        add(MakeRecord(
            {{Field::Year, L"2002"}, {Field::Title, L"Long notice"}, {Field::ShortTitle, L"Notice"}}));
        add(chapter(L"Roe, Ann", L"One"));
        add(chapter(L"Poe, Ben", L"Two"));
        // Older than Jane Smith's other works, so by author and year it would come first; the
        // sortEdited row expects it after "Gold" of 1999.
        add(work(L"Smith, Jane", L"1980", L"Papers", RefType::EditedBook));

        // In a template "~" prints as a space, "|" bounds a part that drops out when its field is
        // empty, and "^" parts the singular from the plural. Cited pages "12" give "p. 12",
        // "12-15" give "pp. 12-15", and none leave "(Adams, 2005)".
        citation.templates = GenericTemplate(L"(Author|,~Year|,~p.^pp.~Cited Pages)");
        citation.authors.initialsFormat = InitialsFormat::SurnameOnly;
        // Has no visible effect while surnames alone are printed. It shows once a row asks for
        // full names to tell authors apart, as in "Jane Smith, 1999".
        citation.authors.firstAuthorFormat = NameOrder::GivenFirst;
        // Each entry holds the lowest and highest number of authors it serves, the text between
        // names and the text before the last. Two authors give "Smith & Li", three give "Smith,
        // Li, & Wu".
        citation.authors.separators = {{1, 2, L", ", L" & "}, {3, 99, L", ", L", & "}};
        // Keeps the works of a citation in the order cited unless a row asks for another sort.
        citation.sort.sortOrder = SortOrder::ByAppearance;
        bib.authors.initialsFormat = InitialsFormat::SurnameOnly;
        entry(L"Author. Year. Title.");
    }

    // Replaces the whole set of templates. A row that also wants a template for one reference type
    // has to set that after calling this, or it is lost.
    void entry(const wchar_t* text) { bib.templates = GenericTemplate(text); }
    // Changes the stored record, which is read when the output is asked for. A row may therefore
    // call this before or after cite().
    void set(int record, Field field, CStyledString text)
    {
        request.records[record].SetField(field, std::move(text));
    }

    // A bibliography of nothing but these names.
    AuthFmt& names(const wchar_t* typed)
    {
        // The constructor's template would add a period, the year and the title after the names.
        entry(L"Author");
        cite({add(work(typed, L"", L""))});
        // Assigning the empty value drops the constructor's surname-only setting, so full names
        // are printed. The result is a reference to the style's own record, so a row's changes to
        // it take effect.
        return bib.authors = {};
    }

    void etAl()
    {
        // Three or more authors are cut to the first one, followed by " et al." in plain type,
        // since the flag for italics is false. Both the first and the later citations of a work
        // get this rule; a row that wants the first spelled out clears authors.abbreviation
        // afterwards.
        citation.authors.abbreviation =
            citation.subsequentAbbreviation = {ListAbbreviation::EtAl, 3, 1, false, L" et al."};
    }

    void numbered()
    {
        citation.templates = GenericTemplate(L"[Bibliography Number|,~Cited Pages]");
        citation.separator = L",";
        // Puts the numbers within a citation in rising order, whatever order the works were cited
        // in. Works 4, 2 and 1 print as "[1,2,4]".
        citation.sort.sortOrder = SortOrder::AsBibliography;
        // The number is a prefix to the entry and not part of its template, so a row can change
        // the template and keep the numbering.
        bib.prefixGroups = Template(L"Bibliography Number. ");
        entry(L"Title.");
    }

    GroupedRefsRec& grouped()
    {
        // Makes all the citations itself, so a row needs to adjust no more than the returned
        // settings. Zinc and Iron share number 1 as (a) and (b). In the second citation Iron keeps
        // its place in that group and Salt gets number 2, which gives "[1] / [1b,2]".
        numbered();
        cite({Trio, OtherTrio});
        cite({Adams, OtherTrio});
        return citation.groupedRefs = {
                   .useGroupReferences = true, .groupSeparator = L"; ", .useLetters = true};
    }

    RepeatRefsRec& footnotes()
    {
        // Without this the notes print with the citation template, as in "(Adams, 2005)".
        note.footnoteFormat = FootnoteFormat::OwnTemplates;
        // Asterisks set the title in italics. The part with "in" and the secondary title goes when
        // a work has none, so a book prints "Zed Adams, *Salt* (2005), 3." and a chapter adds "in
        // Essays".
        note.templates = GenericTemplate(L"Author, *Title*|,~in~Secondary Title|~(Year)|,~Cited Pages|.");
        note.authors.firstAuthorFormat = NameOrder::GivenFirst;
        // The first note gives the full name, "Zed Adams", while the short form that may follow
        // gives "Adams".
        note.repeated.shortForm.authors.initialsFormat = InitialsFormat::SurnameOnly;
        // Keeps a shared book title written out when two chapters of it are cited, until a row
        // picks another format.
        note.repeated.repeatedSourceFormat = RepeatedSource::Normal;
        return note.repeated;
    }

    void sortBy(std::vector<SortByRec> keys, std::initializer_list<int> records)
    {
        // Titles alone are enough to show the order, and they differ in all the samples.
        entry(L"Title");
        bib.sort.fields.sortBy = std::move(keys);
        cite(records);
    }
};

// The second member is a plain function pointer, to which a lambda converts only if it captures
// nothing. Helpers and constants that the rows use are therefore static in their tests.
struct Row {
    const char* expected;
    void (*prepare)(Case&);
};

// Takes the Document method to read as a pointer to member, so the same loop serves citations and
// bibliographies.
void expectAll(std::string (Document::*output)() const, std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        // A new Case for each row keeps one row's settings, records and citations out of the next.
        Case c;
        row.prepare(c);
        EXPECT_EQ((c.*output)(), row.expected);
    }
}

// clang-format off

TEST(Formatter, EvaluatesTemplates)
{
    // An empty field takes along the text tied to it: "Title <Volume> always" gives "Zinc always".
    // Punctuation yields to what it meets: the period after "Why?" goes, and "; " goes after the
    // full word "editor." but stays after the abbreviation "ed.". A comma moves inside closing
    // quotation marks unless the style wants it outside. The template at index 0 applies to the
    // journal article, while the book falls back to the generic one. Backquotes make "Title" a
    // literal word and not a field.
    expectAll(&Document::bibliography, {
        {"Zinc always", [](Case& c) { c.entry(L"Title <Volume> always"); c.cite({Trio}); }},
        {"Salt / Zinc!", [](Case& c) { c.entry(L"Title"); c.bib.templates[0] = {0, Template(L"Title!")}; c.cite({Adams, Trio}); }},
        {"Ede, Eve, Fox, Fay (eds.), pp. 10-19", [](Case& c) { c.entry(L"Secondary Author~(ed.^eds.), p.^pp. Pages"); c.cite({Chapter}); }},
        {"Adams, editor.", [](Case& c) { c.entry(L"Author, editor^editors."); c.cite({Adams}); }},
        {"Why? 2005...", [](Case& c) { c.entry(L"Title. Year..."); c.set(Adams, Field::Title, L"Why?"); c.cite({Adams}); }},
        {"Salt (2005).", [](Case& c) { c.entry(L"Title|~(Place Published:~|Publisher,~|Year)|, Pages|."); c.cite({Adams}); }},
        {"Salt.", [](Case& c) { c.entry(L"Volume|, Title (|Publisher|), Pages|."); c.cite({Adams}); }},
        {"Title: Salt\t\r7 Kind", [](Case& c) { c.entry(L"`Title`:~Title\t\nRecord Number Reference Type"); c.set(Adams, Field::RecordNumber, L"7");
            c.request.context.typeName = [](RefType) { return L"Kind"; }; c.cite({Adams}); }},
        {"(Adams, 2005) Salt <end>", [](Case& c) { c.entry(L"Title"); c.bib.prefixGroups = Template(L"Citation "); c.bib.suffixGroups = Template(L" <end>"); c.cite({Adams}); }},
        {"*On *Mus* mice*", [](Case& c) { c.entry(L"*Title*"); c.cite({Adams});
            // Italics inside an italic title turn back to plain type, so the marks close before
            // "Mus" and open again after it. The title is set after cite(), which works because
            // nothing is formatted yet.
            c.set(Adams, Field::Title, CStyledString(L"On ") + CStyledString(L"Mus", {.face = Face::Italic}) + L" mice"); }},
        {"“Salt,” 2005", [](Case& c) { c.entry(L"“Title”, Year"); c.cite({Adams}); }},
        {"“Salt” (2005)", [](Case& c) { c.entry(L"“Title,” Secondary Title|~Volume|~(Year)"); c.cite({Adams}); }},
        {"Salt, editor. 2005", [](Case& c) { c.entry(L"Title,~editor. Volume|;~Year"); c.cite({Adams}); }},
        {"Salt, ed.; 2005", [](Case& c) { c.entry(L"Title,~ed. Volume|;~Year"); c.cite({Adams}); }},
        {"\"Salt\", 2005", [](Case& c) { c.entry(L"\"Title,\" Year"); c.style.punctuationLanguage = PunctuationLanguage::OutsideQuotes; c.cite({Adams}); }},
        {"doi:10.1/x", [](Case& c) { c.entry(L"doi:DOI"); c.set(Adams, Field::Doi, L"https://doi.org/10.1/x"); c.cite({Adams}); }},
    });
}

// Covers the way from typed names to printed ones: parsing, order, initials, capitals, separators,
// abbreviation, repeated authors and works with no author.
TEST(Formatter, PrintsNames)
{
    // The first name is typed surname first. The second is typed given name first and has a
    // particle, a hyphen and a suffix, so it must be split into "van der Berg", "Jean-Paul" and
    // "Jr."; its initials keep the hyphen, as "J.-P.".
    static constexpr auto two = L"Smith, Bea Cy\rJean-Paul van der Berg Jr.";
    // Five names test the limits of the ranges. Where 2 to 9 and 5 to 5 both fit, the earlier
    // entry wins: "A;B;C;D&E". Where the ranges end at 4, the last one still serves: "A/B/C/D=E".
    // Abbreviation from 5 authors on, keeping 2, cuts the list to "A, B, et al.", while a minimum
    // of 6 leaves it whole.
    static constexpr auto five = L"A, a\rB, b\rC, c\rD, d\rE, e";
    static const auto surnames = [](Case& c, const wchar_t* typed) -> AuthFmt& { AuthFmt& f = c.names(typed); f.initialsFormat = InitialsFormat::SurnameOnly; return f; };
    // Names typed in capitals are lowered by default, but "JA" and "NASA" stay. The trailing comma
    // in "World Bank, The," has the name printed as typed, even under Capitals. Chinese and Korean
    // names print surname first with no space, unless the given name is in Latin letters. A dash
    // replaces a repeated author only for the same person: after Jane Smith, John Smith is written
    // out although both print as "Smith".
    expectAll(&Document::bibliography, {
        {"Smith, Bea Cy, van der Berg, Jean-Paul, Jr.", [](Case& c) { c.names(two); }},
        {"Bea Cy Smith, van der Berg Jean-Paul Jr.", [](Case& c) { AuthFmt& f = c.names(two); f.firstAuthorFormat = NameOrder::GivenFirst; f.otherAuthorsFormat = NameOrder::SurnameGiven; }},
        {"Smith, B. C., van der Berg, J.-P., Jr.", [](Case& c) { c.names(two).initialsFormat = InitialsFormat::PeriodsAndSpaces; }},
        {"Smith, B.C.", [](Case& c) { c.names(L"Bea Cy Smith").initialsFormat = InitialsFormat::Periods; }},
        {"Smith, B C", [](Case& c) { c.names(L"Bea Cy Smith").initialsFormat = InitialsFormat::Spaces; }},
        {"Smith, BC", [](Case& c) { c.names(L"Bea Cy Smith").initialsFormat = InitialsFormat::Bare; }},
        {"Smith, van der Berg", [](Case& c) { surnames(c, two); }},
        {"O'Neil, Jane JA, van Dyk, Bo, McCoy, Al, NASA", [](Case& c) { c.names(L"O'NEIL, JANE JA\rvan dyk, bo\rMcCoy, Al\rNASA"); }},
        {"SMITH, JANE", [](Case& c) { c.names(L"SMITH, JANE").capitalization = NameCapitalization::AsTyped; }},
        {"SMITH, JANE, World Bank, The", [](Case& c) { c.names(L"Jane Smith\rWorld Bank, The,").capitalization = NameCapitalization::Capitals; }},
        {"#Smith, Jane#", [](Case& c) { c.names(L"Jane Smith").capitalization = NameCapitalization::SmallCapitals; }},
        {"SMITH, Jane", [](Case& c) { AuthFmt& f = c.names(L"Jane Smith"); f.capitalization = NameCapitalization::Capitals; f.capitalizeLastNameOnly = true; }},
        {"李明, 李 Ming, 김민수", [](Case& c) { c.names(L"李, 明\r李, Ming\r김, 민수"); }},
        {"山田太郎, Иванов, П.", [](Case& c) { AuthFmt& f = c.names(L"山田, 太郎\rПётр Иванов"); f.initialsFormat = InitialsFormat::Periods; f.firstAuthorFormat = NameOrder::GivenFirst; }},
        {"A;B;C;D&E", [](Case& c) { surnames(c, five).separators = {{1, 2, L"-", L"+"}, {2, 9, L";", L"&"}, {5, 5, L"?", L"?"}}; }},
        {"A/B/C/D=E", [](Case& c) { surnames(c, five).separators = {{1, 2, L"-", L"+"}, {3, 4, L"/", L"="}}; }},
        {"A, B, *et al.*", [](Case& c) { surnames(c, five).abbreviation = {ListAbbreviation::EtAl, 5, 2, true, L", et al."}; }},
        {"A, B, C, D, E", [](Case& c) { surnames(c, five).abbreviation = {ListAbbreviation::EtAl, 6, 2, true, L", et al."}; }},
        {"A, B, . . . E", [](Case& c) { surnames(c, five).abbreviation = {ListAbbreviation::Ellipsis, 4, 2}; }},
        {"A, B, C, D, E, F, . . . H", [](Case& c) { surnames(c, L"A\rB\rC\rD\rE\rF\rG\rH").abbreviation = {ListAbbreviation::Ellipsis}; }},
        {"Roe: EDE, FOX", [](Case& c) { c.entry(L"Author: Secondary Author"); c.bib.editors = c.bib.authors; c.bib.editors.capitalization = NameCapitalization::Capitals; c.cite({Chapter}); }},
        {"Smith. 1999. Gold. / ---. 2001. Neon. / Smith. 2001. Tin.", [](Case& c) { c.bib.authors.subsequentWorksFormat = SubsequentWorks::Replace; c.cite({Jane1999, Jane2001Too, JohnSmith}); }},
        {"Smith. 1999. Gold. / 2001. Neon.", [](Case& c) { c.bib.authors.subsequentWorksFormat = SubsequentWorks::Omit; c.cite({Jane1999, Jane2001Too}); }},
        {"2002. Long notice.", [](Case& c) { c.cite({Nameless}); }},
        {"Notice. 2002. Long notice.", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::ShortTitle; c.cite({Nameless}); }},
        {"Long notice. 2002.", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::FullTitle; c.cite({Nameless}); }},
        {"Long notice. 2002.", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::ShortElseFullTitle; c.set(Nameless, Field::ShortTitle, L""); c.cite({Nameless}); }},
        {"Anonymous. 2002. Long notice.", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::Text; c.cite({Nameless}); }},
    });
}

// Covers what happens to a field's value between record and print: capitals in titles, nested
// quotation marks, page labels, journal names, and other fields standing in for an empty one.
TEST(Formatter, PrintsFields)
{
    static const auto journals = [](Case& c, JournalAbbRec names) {
        c.entry(L"Secondary Title");
        c.style.journalNames = names;
        // Names the format it was asked for, so the output shows which one the style chose. The
        // empty answer for Abbreviation3 makes the record's own title print, as in "J. Cell
        // Biol.".
        c.request.context.journalName = [](int, const std::wstring&, JournalFormat format) { return format == JournalFormat::Abbreviation3 ? L"" : L"No. " + std::to_wstring(int(format)); };
        // An article and a book section are cited together, because one flag in the journal
        // settings leaves the section's "Essays" alone.
        c.cite({SmithLi, Chapter});
    };
    // The two works complement each other: the article has a DOI, volume and pages, the book has a
    // URL and Custom 6 but none of those. Each row can then show one work printing its own field
    // and the other getting a substitute.
    static const auto substitutions = [](Case& c, const wchar_t* text) -> FieldSubstitutions& {
        c.entry(text);
        c.set(Adams, Field::Url, L"url");
        c.set(Adams, Field::Custom6, L"nihms");
        c.set(SmithLi, Field::Doi, L"doi");
        c.cite({SmithLi, Adams});
        // Returns the style's own settings for a row to switch on one rule. With none switched on,
        // the book's missing DOI stays blank, as the row "2001 doi / 2005" expects.
        return c.bib.substitutions = MakeDefaultFieldSubstiutions({});
    };
    // Sentence style lowers "Mice" but keeps "DNA", which is in capitals throughout; "Paris" needs
    // to be in changeCaseWords to keep its capital. Quotation marks within a quoted title change
    // to the other kind, while the inch sign in "3\" nail" and the apostrophe in "miners’" are
    // left as they are. FirstPageForJournals shortens the article's pages to "123" and leaves the
    // chapter's "10-19".
    expectAll(&Document::bibliography, {
        {"Cell Growth in DNA of Mice", [](Case& c) { c.entry(L"Title"); c.request.context.changeCaseWords = {L"DNA"}; c.bib.titleCapitalization = TitleCapitalization::Headline; c.cite({SmithLi}); }},
        {"Cell growth in DNA of mice", [](Case& c) { c.entry(L"Title"); c.bib.titleCapitalization = TitleCapitalization::Sentence; c.cite({SmithLi}); }},
        {"Salt in Paris", [](Case& c) { c.entry(L"Title"); c.request.context.changeCaseWords = {L"Paris"}; c.set(Adams, Field::Title, L"Salt In Paris"); c.bib.titleCapitalization = TitleCapitalization::Sentence; c.cite({Adams}); }},
        {"McCoy's p53 and β-Actin in *E. coli* / Loud Title", [](Case& c) { c.entry(L"Title"); c.bib.titleCapitalization = TitleCapitalization::Headline;
            // Headline style raises "actin" after the hyphen, but leaves "p53" and the italic
            // species name alone. A title typed wholly in capitals becomes "Loud Title".
            c.set(Adams, Field::Title, CStyledString(L"McCoy's p53 and β-actin in ") + CStyledString(L"E. coli", {.face = Face::Italic})); c.set(Trio, Field::Title, L"LOUD TITLE"); c.cite({Adams, Trio}); }},
        {"Essays on the Self / Acta medica", [](Case& c) { c.entry(L"Secondary Title"); c.bib.titleCapitalization = TitleCapitalization::Headline;
            // The book's title gets headline capitals, whereas the journal's title, which sits in
            // the same field of an article, stays as typed.
            c.set(Chapter, Field::SecondaryTitle, L"Essays on the self"); c.set(Trio, Field::SecondaryTitle, L"Acta medica"); c.cite({Chapter, Trio}); }},
        {"“‘Salt’ or ‘tin’” / “A 3\" nail”", [](Case& c) { c.entry(L"“Title”"); c.set(Adams, Field::Title, L"“Salt” or \"tin\""); c.set(Trio, Field::Title, L"A 3\" nail"); c.cite({Adams, Trio}); }},
        {"‘“Lot’s wife” and miners’ salt’", [](Case& c) { c.entry(L"‘Title’"); c.set(Adams, Field::Title, L"‘Lot’s wife’ and miners’ salt"); c.cite({Adams}); }},
        {"123 / 10-19", [](Case& c) { c.entry(L"Pages"); c.style.pageNumberFormat = PageNumberFormat::FirstPageForJournals; c.cite({SmithLi, Chapter}); }},
        // A label that the record's pages came with gives way to the style's; without one, it stays.
        {"A, pp. 12–19. / B, p. 12. / C, pp. 12–19. / D, p. 12. / E, p. xii. / F, p. S 12. / G, pp. 12–19. / H, p. ch. 3.", [](Case& c) { c.entry(L"Title|, p.^pp.~Pages|."); c.style.fieldForms.enDashRanges = true;
            c.bib.sort.sortOrder = SortOrder::ByAppearance;
            // The style counts the pages itself, so "pp. 12" becomes "p. 12" and "p.12-19" becomes
            // "pp. 12–19". "S 12" without a period is taken as part of the page number and "ch."
            // is no page label, so both stay behind the style's "p.".
            for (const auto& [title, pages] : {std::pair{L"A", L"pp. 12-19"}, {L"B", L"pp. 12"}, {L"C", L"pp 12-19"}, {L"D", L"P. 12"}, {L"E", L"p. xii"}, {L"F", L"S 12"}, {L"G", L"p.12-19"}, {L"H", L"ch. 3"}})
                c.cite({c.add(MakeRecord({{Field::Title, title}, {Field::Pages, pages}}))}); }},
        {"A, pp. 12–19. / B, pp 12–19.", [](Case& c) { c.entry(L"Title|, Pages|."); c.style.fieldForms.enDashRanges = true;
            // This template prints no label, so the typed one stays as it is, with or without its
            // period, and only the hyphen changes to an en dash.
            for (const auto& [title, pages] : {std::pair{L"A", L"pp. 12-19"}, {L"B", L"pp 12-19"}}) c.cite({c.add(MakeRecord({{Field::Title, title}, {Field::Pages, pages}}))}); }},
        {"No. 1 / No. 1", [](Case& c) { journals(c, {JournalFormat::FullName}); }},
        {"No 3 / Essays", [](Case& c) { journals(c, {JournalFormat::Abbreviation2, true, true}); }},
        {"J. Cell Biol. / Essays", [](Case& c) { journals(c, {JournalFormat::Abbreviation3}); }},
        {"2001, 12:123-125 / 2005, new", [](Case& c) { substitutions(c, L"Year|,~Volume|:Pages").volumePagesEnabled = true; c.set(Adams, Field::Doi, L"new"); }},
        {"2001 / 2005, nihms", [](Case& c) { substitutions(c, L"Year|~Custom 2").pmcidEnabled = true; }},
        {"2001 doi / 2005, url", [](Case& c) { substitutions(c, L"Year|~DOI").doiEnabled = true; }},
        {"2001 doi / 2005", [](Case& c) { substitutions(c, L"Year|~DOI"); }},
        {"2001 / 2005, edited and translated by Ede", [](Case& c) { substitutions(c, L"Year|,~ed.~Secondary Author|,~tr.~Subsidiary Author").editorTranslatorEnabled = true;
            // The same name as editor and as translator is what merges the two labelled parts into
            // one phrase.
            c.set(Adams, Field::SecondaryAuthor, L"Ede"); c.set(Adams, Field::SubsidiaryAuthor, L"Ede"); }},
    });
}

// Covers the order of the entries, their numbers, the merging of duplicates, shared numbers and
// which works are listed at all.
TEST(Formatter, OrdersAndNumbersTheBibliography)
{
    // A key's second value of 1 reverses it: by year that gives 2005, 2001, 1999, or "Salt / Neon
    // / Gold".
    static constexpr SortByRec author{LocalField::Author}, year{LocalField::Year}, title{LocalField::Title};
    // Under these two keys Neon, with one author, precedes the works with three. Zinc and Iron
    // then tie, with the same first author and count, and stay in the order cited.
    static constexpr SortByRec firstAuthor{int(Field::FirstAuthor)}, authorCount{int(Field::NumberOfAuthors)};
    // A work with no author is filed by its title, so "Long notice" falls between Adams and Smith.
    // Stop words are skipped: "The Lead" sorts under L and "van Adams" under A. Swedish rules put
    // "Öl" after "Zinc". A work cited twice has one number. Records that differ just in capitals
    // and spacing merge when mergeDuplicates is on, while equal records stay apart when it is off.
    // With includeReferences off, a work cited solely in a note is not listed, provided the notes
    // have a format of their own.
    expectAll(&Document::bibliography, {
        {"Salt / Long notice / Gold / Neon / Iron / Zinc", [](Case& c) { c.sortBy({author, year}, {Trio, OtherTrio, Jane2001Too, Jane1999, Nameless, Adams}); }},
        {"Salt / Neon / Gold", [](Case& c) { c.sortBy({{LocalField::Year, 1}}, {Jane1999, Adams, Jane2001Too}); }},
        {"The Lead / Neon", [](Case& c) { c.request.context.titleStopWords = {L"the"}; c.sortBy({title}, {Jane2001Too, Jane2001}); }},
        {"Salt / Gold", [](Case& c) { c.request.context.authorStopWords = {L"van"}; c.set(Adams, Field::Author, L"van Adams, Z"); c.sortBy({author}, {Jane1999, Adams}); }},
        {"Neon / Zinc / Iron", [](Case& c) { c.sortBy({firstAuthor, authorCount}, {Trio, OtherTrio, Jane2001Too}); }},
        {"Zinc / Öl", [](Case& c) { c.bib.sort.fields.text = L"sv"; c.set(Adams, Field::Title, L"Öl"); c.sortBy({title}, {Adams, Trio}); }},
        {"Zinc / Salt", [](Case& c) { c.bib.sort.sortOrder = SortOrder::ByAppearance; c.sortBy({title}, {Trio, Adams}); }},
        {"Gold / Papers", [](Case& c) { c.bib.sortEdited = true; c.sortBy({author, year}, {Edited, Jane1999}); }},
        {"7. Zinc. / 8. Salt.", [](Case& c) { c.numbered(); c.request.startingNumber = 7; c.cite({Trio, Adams, Trio}); }},
        {"1. Salt.", [](Case& c) { c.numbered(); c.request.context.mergeDuplicates = true; c.cite({Adams, c.add(work(L"ADAMS,  Zed", L"2005", L"salt", RefType::Book))}); }},
        {"1. Salt. / 2. Salt.", [](Case& c) { c.numbered(); c.cite({Adams, c.add(c.request.records[Adams])}); }},
        {"1. (a) Zinc; (b) Iron. / 2. Salt.", [](Case& c) { GroupedRefsRec& g = c.grouped(); g.letterPrefix = L"("; g.letterSuffix = L")"; }},
        {"1. Zinc; Iron. / 2. Salt.", [](Case& c) { c.grouped().useLetters = false; }},
        {"Smith, Li, Wu. 2001a. Zinc. / Smith, Kim, Wu. 2001b. Iron.", [](Case& c) { c.etAl(); c.citation.ambiguityLetter.on = true;
            // Titles in falling order put Zinc before Iron, and the letters follow the list: Zinc
            // gets 2001a although it was cited second. The list prints all the names, yet it needs
            // the letters because the shortened citations would read alike.
            c.bib.sort.fields.sortBy = {{LocalField::Title, 1}}; c.cite({OtherTrio, Trio}); }},
        {"Adams. 2005. Salt.", [](Case& c) { c.footnotes(); c.note.includeReferences = false; c.citeInNote({Trio, Adams}); c.cite({Adams}); }},
        {"Adams. 2005. Salt.", [](Case& c) { c.note.includeReferences = false; c.citeInNote({Adams}); }},
    });
}

// Covers citations in the text: affixes and hidden parts, sorting, grouping by author, number
// ranges, lettered groups and typed page labels.
TEST(Formatter, PrintsCitations)
{
    // cite() returns the last citation of the group, so the suffix belongs to the work of 2001.
    // With UnlessSuffixed that suffix is enough to have the author's name repeated.
    static const auto sameAuthor = [](Case& c, AbbreviatedCitations mode, const wchar_t* suffix) { c.citation.abbreviatedCitations = mode; c.cite({Jane1999, Jane2001}).suffix = suffix; };
    // Numbers join into a range from three in a row: "[1-3]", but "[1,2,4]". Pages on the last
    // work prevent it, as "9" belongs to number 3 alone. Given names are added where different
    // first authors share a surname, so Jane and John Smith get them and Adams does not. A group
    // whose works are all hidden leaves nothing in the output. A suffix that starts with a comma
    // follows directly, while others get a space first.
    expectAll(&Document::citations, {
        {"(Smith & Li, 01 + Adams, 05)", [](Case& c) { c.citation.separator = L" + "; c.citation.useTwoDigitYear = true; c.set(SmithLi, Field::Year, L"2001 "); c.cite({SmithLi, Adams}); }},
        {"(see Adams, 2005, pp. 123-5, passim)", [](Case& c) { c.style.pageNumberFormat = PageNumberFormat::Minimal; Citation& x = c.cite({Adams}); x.prefix = L"see"; x.pages = L"123-125"; x.suffix = L", passim"; }},
        {"(2005) / (Adams) / (Smith, 1999)", [](Case& c) { c.cite({Adams}).excludeAuthor = true; c.cite({Adams}).excludeYear = true; c.cite({Jane1999, Adams}).hidden = true; c.cite({Adams}).hidden = true; }},
        {"Smith and Li (2001) / Smith, Li, und Wu (2001, p. 3 f.)", [](Case& c) { c.citation.inTextBetweenTwo = L" and "; c.citation.inTextBeforeLast = L", und "; c.cite({SmithLi}).authorYear = true;
            // With authorYear the names stand outside the parentheses and use the in-text
            // connectors; pages and suffix stay inside, next to the year.
            Citation& x = c.cite({Trio}); x.authorYear = true; x.pages = L"3"; x.suffix = L"f."; }},
        {"Adams [2005]", [](Case& c) { c.citation.secondaryTemplates = GenericTemplate(L"Author [Year]"); c.cite({Adams}).authorYear = true; }},
        {"(Smith, Li, & Wu, 2001) / (Smith et al., 2001)", [](Case& c) { c.etAl(); c.citation.authors.abbreviation = {}; c.cite({Trio}); c.cite({Trio}); }},
        {"(Notice, 2002)", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::ShortElseFullTitle; c.cite({Nameless}); }},
        {"(Adams, 2005; Smith, 1999)", [](Case& c) { c.citation.sort = {SortOrder::ByKeys, {{{LocalField::Author}}}}; c.cite({Jane1999, Adams}); }},
        {"(Adams, 2005) / (Adams, 2005; Smith, 1999)", [](Case& c) { c.citation.sort.sortOrder = SortOrder::AsBibliography; c.cite({Adams}); c.cite({Jane1999, Adams}); }},
        {"(Jane Smith, 1999; John Smith, 2001; Adams, 2005)", [](Case& c) { c.citation.primaryAuthorsInitials = {InitialsFormat::FullName, true}; c.cite({Jane1999, JohnSmith, Adams}); }},
        {"(Smith, 1999; 2001 f.)", [](Case& c) { sameAuthor(c, AbbreviatedCitations::On, L"f."); }},
        {"(Smith, 1999; Smith, 2001 f.)", [](Case& c) { sameAuthor(c, AbbreviatedCitations::UnlessSuffixed, L"f."); }},
        {"(Smith, 1999, 2001)", [](Case& c) { sameAuthor(c, AbbreviatedCitations::UnlessSuffixed, L""); c.citation.overrideSeparator = true; }},
        {"[1-3] / [1,2,4] / [1,2,3, 9]", [](Case& c) { c.numbered(); c.cite({Trio, Adams, Chapter}); c.cite({Edited, Adams, Trio}); c.cite({Trio, Adams, Chapter}).pages = L"9"; }},
        {"[1,2,3]", [](Case& c) { c.numbered(); c.citation.numberRanges.useNumberRanges = false; c.cite({Trio, Adams, Chapter}); }},
        // Any pair that opens and closes the template encloses the citations beside each other, as brackets do.
        {"<1-3> / <1,2, 9> / <1>", [](Case& c) { c.numbered(); c.citation.templates = GenericTemplate(L"<Bibliography Number|,~Cited Pages>");
            c.cite({Trio, Adams, Chapter}); c.cite({Trio, Adams}).pages = L"9"; c.cite({Trio}); }},
        {"«1,2» / «1, 9»", [](Case& c) { c.numbered(); c.citation.templates = GenericTemplate(L"«Bibliography Number|,~Cited Pages»");
            c.cite({Trio, Adams}); c.cite({Trio}).pages = L"9"; }},
        {"^1,2^", [](Case& c) { c.numbered(); c.citation.templates[kGenericTemplate].groups = {{LocalField::BibliographyNumber, {.face = Face::Superscript}}}; c.cite({Trio, Adams}); }},
        {"[1] / [1b,2]", [](Case& c) { c.grouped(); }},
        {"[1] / [1(B),2]", [](Case& c) { GroupedRefsRec& g = c.grouped(); g.letterStyle = LetterStyle::Upper; g.letterNumberFormat = LetterNumberFormat::Parentheses; }},
        {"[1] / [1[b],2]", [](Case& c) { c.grouped().letterNumberFormat = LetterNumberFormat::Brackets; }},
        {"[1] / [1,2]", [](Case& c) { c.grouped().letterNumberFormat = LetterNumberFormat::NumberOnly; }},
        // A label typed with the pages gives way to the style's, which counts them.
        {"(Adams, 2005, p. 12) / (Adams, 2005, pp. 12–15) / (Adams, 2005, p. 12) / (Adams, 2005, p. 12) / (Adams, 2005, p. 12) / (Adams, 2005, p. 12) / (Adams, 2005, pp. 12–15)",
            [](Case& c) { c.style.fieldForms.enDashRanges = true; for (const wchar_t* pages : {L"p. 12", L"pp. 12-15", L"P. 12", L"S. 12", L"p.12", L"pp. 12", L"p. 12-15"}) c.cite({Adams}).pages = pages; }},
        {"(Adams, 2005, p. 12) / (Adams, 2005, pp. 12-15)", [](Case& c) { c.citation.templates = GenericTemplate(L"(Author|,~Year|, p.^pp. Cited Pages)"); c.cite({Adams}).pages = L"p. 12"; c.cite({Adams}).pages = L"pp.12-15"; }},
        {"(Adams, 2005, p. 12) / (Adams, 2005, pp. 12-15) / (Adams, 2005, pp. S12-19) / (Adams, 2005, p. xii) / (Adams, 2005, p. ch. 3)",
            [](Case& c) { for (const wchar_t* pages : {L"12", L"12-15", L"S12-19", L"xii", L"ch. 3"}) c.cite({Adams}).pages = pages; }},
        // A style that prints none keeps the typed one, out of the range.
        {"[1, p. 12] / [1, pp. 12–15] / [1, S. 12] / [1, p.12–15] / [1, P. xii] / [1, ch. 3] / [1, S12–S19]",
            [](Case& c) { c.numbered(); c.style.pageNumberFormat = PageNumberFormat::Full; c.style.fieldForms.enDashRanges = true;
                // The template here has no label of its own, unlike the constructor's. The same
                // work is cited each time, so the number stays 1 and the pages are all that
                // varies.
                for (const wchar_t* pages : {L"p. 12", L"pp. 12-15", L"S. 12", L"p.12-15", L"P. xii", L"ch. 3", L"S12-19"}) c.cite({Adams}).pages = pages; }},
    });
}

// Covers the ways to separate citations that would print alike: more names, given names, titles
// and letters.
TEST(Formatter, TellsAmbiguousCitationsApart)
{
    // Turns on three remedies at once, so the rows show which one is used. Zinc and Iron are told
    // apart by a second name and John and Jane Smith by given names; two works by Jane Smith from
    // 2001 are left with the letters a and b. Trio cited alone stays "Smith et al.", as nothing is
    // ambiguous.
    static const auto everything = [](Case& c) {
        c.etAl();
        c.citation.ambiguityInitials = {InitialsFormat::FullName, true};
        c.citation.ambiguityExpandAuthors = true;
        // RepeatYear prints "2001a; Smith, 2001b", whereas LetterAlone shortens a second work of
        // that year to its letter, "2001a, b".
        c.citation.ambiguityLetter = {AmbiguityLetter::RepeatYear, true};
    };
    // Ambiguity is judged over the whole document: two separate citations get letters just as two
    // works in one do. When titles are allowed as well they take the place of the letters. The
    // short form prints "Lead" where a short title exists and falls back to the full title "Neon"
    // where none does.
    expectAll(&Document::citations, {
        {"(Smith et al., 2001a) / (Smith et al., 2001b)", [](Case& c) { c.etAl(); c.citation.ambiguityLetter = {AmbiguityLetter::RepeatYear, true}; c.cite({Trio}); c.cite({OtherTrio}); }},
        {"(Smith, 2001a, b; Smith, 1999)", [](Case& c) { c.citation.ambiguityLetter = {AmbiguityLetter::LetterAlone, true}; c.cite({Jane2001, Jane2001Too, Jane1999}); }},
        {"(Smith, Li et al., 2001; Smith, Kim et al., 2001)", [](Case& c) { everything(c); c.cite({Trio, OtherTrio}); }},
        // As APA's guide prints them: a comma before "et al." that follows two names, and none after one.
        {"(Smith, Li, et al., 2001; Smith, Kim, et al., 2001)", [](Case& c) { everything(c); c.citation.authors.abbreviation.commaAfterSeveralNames = true; c.cite({Trio, OtherTrio}); }},
        {"(Smith et al., 2001)", [](Case& c) { everything(c); c.citation.authors.abbreviation.commaAfterSeveralNames = true; c.cite({Trio}); }},
        {"(John Smith, 2001; Jane Smith, 2001a; Jane Smith, 2001b)", [](Case& c) { everything(c); c.cite({JohnSmith, Jane2001, Jane2001Too}); }},
        {"(Smith, 2001a; Smith, 2001b)", [](Case& c) { everything(c); c.cite({Jane2001, Jane2001Too}); }},
        {"(Smith, Lead, 2001; Smith, Neon, 2001)", [](Case& c) { everything(c); c.citation.ambiguityTitle = {AmbiguityTitle::Short, true}; c.set(Jane2001, Field::ShortTitle, L"Lead"); c.cite({Jane2001, Jane2001Too}); }},
        {"(Smith, The Lead, 2001; Smith, Neon, 2001)", [](Case& c) { c.citation.ambiguityTitle = {AmbiguityTitle::Full, true}; c.set(Jane2001, Field::ShortTitle, L"Lead"); c.cite({Jane2001, Jane2001Too}); }},
    });
}

// Covers notes: full references, the forms for a repeated work, and a source shared by two
// chapters.
TEST(Formatter, PrintsFootnotes)
{
    // Another work stands between the two notes on Adams, so the last one is no immediate repeat
    // and takes the short form instead of "Ibid.".
    static const auto again = [](Case& c) { c.citeInNote({Adams}); c.citeInNote({Jane1999}); c.citeInNote({Adams}, L"4"); };
    // Two notes in a row on one work with different pages, the case for "Ibid., 4." or for the
    // page alone.
    static const auto twice = [](Case& c) { c.citeInNote({Adams}, L"3"); c.citeInNote({Adams}, L"4"); };
    // Both chapters go into one note. Replace puts "Ibid." for the book and what follows it, while
    // ReplaceSecondaryTitle replaces the title alone and keeps "(1990)".
    static const auto chapters = [](Case& c, RepeatedSource format) { c.footnotes().repeatedSourceFormat = format; c.citeInNote({Chapter, OtherChapter}); };
    // A repeat is written out in full after a note that cites two works, even when the last of
    // them is the same work.
    expectAll(&Document::citations, {
        {"(Adams, 2005)", [](Case& c) { c.citeInNote({Adams}); }},
        {"Adams. 2005. Salt. / Ibid.", [](Case& c) { c.note.footnoteFormat = FootnoteFormat::AsBibliography; twice(c); }},
        {"Zed Adams, *Salt* (2005), 3. / Ibid., 4. / Ibid. / See ibid., 5 ff.", [](Case& c) { c.footnotes(); c.note.repeated.repeatedReferenceGroups = MakeRepeatedReferenceGroups(c.style);
            // The third note repeats page 4 of the second, so "Ibid." stands alone. The fourth has
            // a new page, and the prefix "See" before it turns the word to lower case.
            twice(c); c.citeInNote({Adams}, L"4"); Citation& x = c.citeInNote({Adams}, L"5"); x.prefix = L"See"; x.suffix = L"ff."; }},
        {"Zed Adams, *Salt* (2005), 3. / 4.", [](Case& c) { c.footnotes().repeatedReferenceFormat = RepeatedReference::OmitRepeatedData; twice(c); }},
        {"Zed Adams, *Salt* (2005), 3. / Zed Adams, *Salt* (2005), 4.", [](Case& c) { c.footnotes().repeatedReferenceFormat = RepeatedReference::Normal; twice(c); }},
        {"Jane Smith, *Gold* (1999). Zed Adams, *Salt* (2005). / Zed Adams, *Salt* (2005).", [](Case& c) { c.footnotes(); c.note.separator = L" "; c.citeInNote({Jane1999, Adams}); c.citeInNote({Adams}); }},
        {"Zed Adams, *Salt* (2005). / Jane Smith, *Gold* (1999). / Adams, 4.", [](Case& c) { c.footnotes().useShortForm = true; again(c); }},
        {"Zed Adams, *Salt* (2005). / Jane Smith, *Gold* (1999). / Adams, *Salt*, 4.", [](Case& c) { RepeatRefsRec& r = c.footnotes(); r.useShortForm = r.shortFormFlag = true; again(c); }},
        {"Zed Adams, *Salt* (2005). / Jane Smith, *Gold* (1999). / Adams at 4", [](Case& c) { RepeatRefsRec& r = c.footnotes(); r.useShortForm = r.shortForm.excludeTitle = true;
            // excludeTitle removes the title from the short form although the template names it,
            // which leaves "Adams at 4".
            r.shortForm.templates = GenericTemplate(L"Author|,~Title|~at~Cited Pages"); again(c); }},
        {"Ann Roe, *One*, in Essays (1990); Ben Poe, *Two*, in Ibid.", [](Case& c) { chapters(c, RepeatedSource::Replace); }},
        {"Ann Roe, *One*, in Essays (1990); Ben Poe, *Two*, in Ibid. (1990).", [](Case& c) { chapters(c, RepeatedSource::ReplaceSecondaryTitle); }},
        {"Jane Smith, *Gold* (1999); ---, *The lead* (2001).", [](Case& c) { c.footnotes(); c.note.titleCapitalization = TitleCapitalization::Sentence;
            // Within a single note the dash stands for the author just named, and sentence
            // capitals turn "The Lead" into "The lead".
            c.note.authors.subsequentWorksFormat = SubsequentWorks::Replace; c.citeInNote({Jane1999, Jane2001}); }},
    });
}

// Covers the forms set by fieldForms: missing dates, dressed titles of anonymous works, dates,
// ordinal editions and page ranges.
TEST(Formatter, PrintsTheFormsThatGuidesPrescribe)
{
    // The template prints the date and the year separately. A year typed in the date is therefore
    // left out, and "2005/05/14" gives "May 14, 2005"; the access date has no such partner and
    // keeps its year.
    static const auto dated = [](Case& c, DateFormat format, const wchar_t* date, const wchar_t* accessed) { c.entry(L"Title|, Date|, Year|; accessed Access Date");
        c.style.fieldForms.dateFormat = format; c.set(Adams, Field::Date, date); c.set(Adams, Field::AccessDate, accessed); c.cite({Adams}); };
    // Emptying the year matters as much as the text: a work with a year keeps it, as the row
    // "(Adams, 05)" shows.
    static const auto undated = [](Case& c, const wchar_t* text) { c.style.fieldForms.noDateText = text; c.set(Adams, Field::Year, L""); };
    // In "14/5" the 14 can be no month, so it is read as the day. A date that holds nothing but
    // the year prints nothing beside the Year field, and one that cannot be read, such as
    // "5/14-16", stays as typed. Ordinals apply to the book and not to the article: "2nd ed." but
    // "2 ed.". A title that stands in for the author is not printed again in its own place.
    expectAll(&Document::bibliography, {
        {"Adams. (n.d.). Salt.", [](Case& c) { undated(c, L"n.d."); c.entry(L"Author. (Year). Title."); c.cite({Adams}); }},
        {"Adams. Salt. Fjord, [n.d.].", [](Case& c) { undated(c, L"[n.d.]"); c.entry(L"Author. Title. Publisher|, Year|."); c.set(Adams, Field::Publisher, L"Fjord"); c.cite({Adams}); }},
        {"Adams. Salt. Fjord.", [](Case& c) { c.entry(L"Author. Title. Publisher|, Year|."); c.set(Adams, Field::Year, L""); c.set(Adams, Field::Publisher, L"Fjord"); c.cite({Adams}); }},
        {"Cell growth in DNA of Mice, 123–25. / One, 10–19.", [](Case& c) { c.entry(L"Title|, Pages."); c.style.fieldForms = {.enDashRanges = true, .chicagoRanges = true}; c.cite({SmithLi, Chapter}); }},
        {"‘Long Notice’. 2002. / Long Notice. 2002.", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::FullTitle; c.style.fieldForms.dressedAnonymousTitles = true;
            c.bib.titleCapitalization = TitleCapitalization::Headline; c.style.punctuationLanguage = PunctuationLanguage::OutsideQuotes; c.entry(L"Author. Year. ‘Title’."); c.cite({Nameless});
            // GlobaltoQM turns the reference type into the index by which the templates are kept.
            // The copy becomes a book only after it is cited, which still counts, as its type is
            // read when the list is formatted. Its template has no quotation marks, so the title
            // prints without them.
            c.bib.templates[MapRefType::GlobaltoQM(RefType::Book)] = {0, Template(L"Author. Year. Title.")}; c.cite({c.add(c.request.records[Nameless])}); c.request.records.back().SetReferenceType(RefType::Book); }},
        {"Salt, May 14, 2005; accessed March 15, 2024", [](Case& c) { dated(c, DateFormat::MonthDayYear, L"05/14", L"2024/03/15"); }},
        {"Salt, May 14, 2005; accessed May 2, 2020", [](Case& c) { dated(c, DateFormat::MonthDayYear, L"2005/05/14", L"2 May 2020"); }},
        {"Salt, 14 May, 2005; accessed 15 March 2024", [](Case& c) { dated(c, DateFormat::DayMonthYear, L"May 14", L"2024-03-15"); }},
        {"Salt, May 14, 2005; accessed 2024 Mar 15", [](Case& c) { dated(c, DateFormat::YearMonthDay, L"14/5", L"March 15th, 2024"); }},
        {"Salt, Sep, 2005; accessed 2024 Mar", [](Case& c) { dated(c, DateFormat::YearMonthDay, L"Sept.", L"03/2024"); }},
        {"Salt, 2005; accessed 2024", [](Case& c) { dated(c, DateFormat::MonthDayYear, L"2005", L"2024"); }},
        {"Salt, Spring, 2005; accessed 5/14-16", [](Case& c) { dated(c, DateFormat::MonthDayYear, L"Spring", L"5/14-16"); }},
        {"Salt, 05/14, 2005; accessed 2024/03/15", [](Case& c) { dated(c, DateFormat::AsTyped, L"05/14", L"2024/03/15"); }},
        {"Salt, 2nd ed. / Zinc, 2 ed.", [](Case& c) { c.entry(L"Title, Edition~ed."); c.style.fieldForms.ordinalEditions = true; c.set(Adams, Field::Edition, L"2"); c.set(Trio, Field::Edition, L"2"); c.cite({Adams, Trio}); }},
        {"Salt, 1st / 3rd / 11th / 12th / 13th / 21st / 102nd / 2nd / Second / 2020", [](Case& c) { c.entry(L"Title, Edition"); c.style.fieldForms.ordinalEditions = true;
            // 11, 12 and 13 take "th" in spite of their last digit, while 21 and 102 follow
            // theirs. "2nd", "Second" and "2020" are left as typed. The added records have no
            // title, so their entries are the edition alone.
            c.cite({Adams}); for (const wchar_t* typed : {L"3", L"11", L"12", L"13", L"21", L"102", L"2nd", L"Second", L"2020"}) c.cite({c.add(MakeRecord({{Field::Edition, typed}}, RefType::Book))}); c.set(Adams, Field::Edition, L"1"); }},
        {"Cell growth in DNA of Mice, 123–125.", [](Case& c) { c.entry(L"Title|, Pages."); c.style.pageNumberFormat = PageNumberFormat::Full; c.style.fieldForms.enDashRanges = true; c.cite({SmithLi}); }},
    });
    expectAll(&Document::citations, {
        {"(Adams, n.d.) / Adams (n.d.)", [](Case& c) { undated(c, L"n.d."); c.cite({Adams}); c.cite({Adams}).authorYear = true; }},
        {"(Adams, n.d.-a; Adams, n.d.-b)", [](Case& c) { undated(c, L"n.d."); c.citation.ambiguityLetter = {AmbiguityLetter::RepeatYear, true};
            // Two undated works by one author are ambiguous too. The letter is joined with a
            // hyphen, "n.d.-a", where a year would take it directly.
            c.cite({Adams, c.add(work(L"Adams, Zed", L"", L"Sand"))}); }},
        {"(Adams, 05)", [](Case& c) { c.style.fieldForms.noDateText = L"n.d."; c.citation.useTwoDigitYear = true; c.cite({Adams}); }},
        {"(“Notice,” 2002) / “Notice” (2002) / (*Long Notice*, 2002)", [](Case& c) { c.style.fieldForms.dressedAnonymousTitles = true; c.style.anonymous.authorFormat = AnonymousFormat::FullTitle;
            c.cite({Nameless}); c.cite({Nameless}).authorYear = true;
            // Without a short title the book has to use its full one, which gets headline capitals
            // in the citation.
            const int book = c.add(c.request.records[Nameless]); c.set(book, Field::ShortTitle, L""); c.request.records[book].SetReferenceType(RefType::Book);
            // The book's own list template sets the title in italics, and the citation follows it;
            // the article's title gets quotation marks.
            c.bib.templates[MapRefType::GlobaltoQM(RefType::Book)] = {0, Template(L"Author. *Title*.")}; c.cite({book}); }},
        {"(‘Notice’ 2002)", [](Case& c) { c.style.fieldForms.dressedAnonymousTitles = true; c.style.anonymous.authorFormat = AnonymousFormat::FullTitle;
            // The citation copies the single quotation marks from the list's template.
            c.citation.templates = GenericTemplate(L"(Author|~Year)"); c.entry(L"Author. ‘Title’."); c.cite({Nameless}); }},
        {"(Long notice, 2002)", [](Case& c) { c.style.anonymous.authorFormat = AnonymousFormat::FullTitle; c.cite({Nameless}); }},
        {"(Adams, 2005, pp. 1496–1504)", [](Case& c) { c.style.fieldForms = {.enDashRanges = true, .chicagoRanges = true}; c.cite({Adams}).pages = L"1496-1504"; }},
    });
}

// clang-format on

TEST(Formatter, HangsTheParagraphsThatTheStyleNames)
{
    // The index is the code of the indent setting, and each list holds the offsets in the entry's
    // text where an indented paragraph starts.
    const std::vector<int> expected[] = {{}, {0, 6, 11}, {0}, {6}, {6, 11}};
    for (int code = 0; code < std::ssize(expected); ++code) {
        Case c;
        // The entry reads "Adams", "2005", "Salt" in three paragraphs. They start at 0, at 6 after
        // five letters and a break, and at 11 after four digits and a break.
        c.entry(L"Author\nYear\nTitle");
        c.bib.layout.indent = HangingIndent{code};
        c.cite({Adams});
        EXPECT_EQ(c.format().referenceList.entries.at(0).indents, expected[code]) << code;
    }
}

TEST(Formatter, DividesTheListIntoCategories)
{
    Case c;
    c.numbered();
    c.request.useCategories = true;
    // No thesis is cited, so that heading must not appear. The article and the chapter have types
    // that neither group names, so they are left out and Salt gets number 1.
    c.bib.categories.groups = {
        {{MapRefType::GlobaltoQM(RefType::Thesis)}, L"Theses\r"},
        {{MapRefType::GlobaltoQM(RefType::Book)}, L"Books\r", ReferenceHeadingAlignment::Centered}};
    c.cite({Trio, Adams, Chapter});
    const ReferenceList list = c.format().referenceList;
    EXPECT_EQ(Marked(list), "1. Salt.");
    // Stops the test here if the count is wrong, since the next checks index the first category.
    ASSERT_EQ(list.categories.size(), 1u);
    EXPECT_EQ(list.categories[0].heading.text, L"Books");
    EXPECT_EQ(list.categories[0].heading.alignment, ReferenceHeadingAlignment::Centered);

    // The document's own categories list the works of none first, under no heading, so that none reads as a
    // member of the last category.
    c.request.customCategories = {{{{L"Mine"}, {Chapter}}}};
    // The custom categories take precedence over the style's groups. Zinc and Salt are in none and
    // get 1 and 2; the chapter "One", which is in "Mine", gets 3.
    EXPECT_EQ(c.bibliography(), "1. Zinc. / 2. Salt. / 3. One.");
}

// A style's categories leave out the works of types that none names, as its Categories page says, and the
// others are numbered as they appear, with a shared number too; a shared entry stands under its first work's
// heading. Cited by appearance: a book, a chapter, then articles, some sharing a number.
TEST(Formatter, CategoriesLeaveOutWhatNoneNamesAndNumberTheRestAsTheyAppear)
{
    // Names articles as the one category and turns on shared numbers. Each case below adds its
    // citations and departs from this where it needs to.
    const auto articles = [](Case& c) {
        c.numbered();
        c.request.useCategories = true;
        c.bib.categories.groups = {{{MapRefType::GlobaltoQM(RefType::JournalArticle)}, L"Articles\r"}};
        c.citation.groupedRefs = {.useGroupReferences = true, .groupSeparator = L"; "};
    };
    const struct {
        // A std::function and not a plain pointer, because these lambdas capture the helper above.
        std::function<void(Case&)> make;
        const char *citations, *list, *headings;
    } cases[] = {
        {[&](Case& c) {
             articles(c);
             // Turns shared numbers off again. Salt and One are cited first but take no number and
             // print no citation, so the two articles get 1 and 2.
             c.citation.groupedRefs = {};
             c.cite({Adams});
             c.cite({Chapter});
             c.cite({Trio});
             c.cite({SmithLi});
         },
         "[1] / [2]", "1. Zinc. / 2. Cell growth in DNA of Mice.", "Articles 2"},
        {[&](Case& c) {
             articles(c);
             c.cite({Trio});
             // These two works share number 2, and the entry counts as one under its heading.
             c.cite({SmithLi, OtherTrio});
             c.cite({Adams});
         },
         "[1] / [2]", "1. Zinc. / 2. Cell growth in DNA of Mice; Iron.", "Articles 2"},
        {[&](Case& c) {
             articles(c);
             c.cite({Trio, OtherTrio});
             // Salt is left out, and Iron already belongs to number 1 through the first citation,
             // so this citation prints "[1]" as well.
             c.cite({Adams, OtherTrio});
         },
         "[1] / [1]", "1. Zinc; Iron.", "Articles 1"},
        {[&](Case& c) {
             articles(c);
             // With books named too, Salt stays in the shared entry. The entry's first work is
             // Zinc, so it stands under "Articles" although Salt was cited first, and no heading
             // for books appears.
             c.bib.categories.groups.push_back({{MapRefType::GlobaltoQM(RefType::Book)}, L"Books\r"});
             c.cite({Adams, Trio});
             c.cite({SmithLi});
         },
         "[1] / [2]", "1. Zinc; Salt. / 2. Cell growth in DNA of Mice.", "Articles 2"},
        {[&](Case& c) {
             articles(c);
             // The same citations as in the second case with categories off: Salt is listed, as
             // number 3, and there are no headings.
             c.request.useCategories = false;
             c.cite({Trio});
             c.cite({SmithLi, OtherTrio});
             c.cite({Adams});
         },
         "[1] / [2] / [3]", "1. Zinc. / 2. Cell growth in DNA of Mice; Iron. / 3. Salt.", ""},
    };
    for (const auto& row : cases) {
        Case c;
        row.make(c);
        const FormatResult result = c.format();
        EXPECT_EQ(c.citations(), row.citations);
        EXPECT_EQ(Marked(result.referenceList), row.list);
        std::vector<std::string> headings;
        // Joins each heading with the number of entries under it, so "Articles 2" checks both.
        for (const ReferenceList::Category& category : result.referenceList.categories)
            headings.push_back(Marked(category.heading.text) + ' ' + std::to_string(category.entryCount));
        EXPECT_EQ(Common::Join(headings, " / "), row.headings) << row.list;
    }
}

TEST(Formatter, GivesSectionsTheirLists)
{
    // The flag in the third case lets the numbers run on from one section to the next; without it
    // each section starts at 1.
    const struct {
        SectionFmtRec sections;
        const char *citations, *whole, *second;
    } cases[] = {
        {{SectionFormatting::OneList}, "[1] / [2]", "1. Zinc. / 2. Salt.", ""},
        {{SectionFormatting::ListPerSection}, "[1] / [1]", "", "1. Salt."},
        {{SectionFormatting::ListPerSection, true}, "[1] / [2]", "", "2. Salt."},
        {{SectionFormatting::Both}, "[1] / [2]", "1. Zinc. / 2. Salt.", "2. Salt."},
    };
    for (const auto& row : cases) {
        Case c;
        c.numbered();
        c.style.sections = row.sections;
        c.request.sectionCount = 2;
        c.cite({Trio});
        c.cite({Adams}).section = 2;
        FormatResult result = c.format();
        EXPECT_EQ(c.citations(), row.citations);
        EXPECT_EQ(Marked(result.referenceList), row.whole);
        // A citation's entry is an index into the list that holds it. Salt is at 1 in the whole
        // list but at 0 in its section's own list, and the section's list counts when there is
        // one, even if the style prints both.
        EXPECT_EQ(result.citations[1].entry, result.sectionLists.empty() ? 1 : 0);
        EXPECT_EQ(Marked(result.sectionLists[2]), row.second);
    }
}

// Checks the links from a citation to its place in the text and to its entry in the list.
TEST(Formatter, SaysWhereEachCitationStandsInItsText)
{
    Case c;
    // Sorting prints Adams before Smith, while result.citations keeps the order cited. Index 0 is
    // therefore the work that is printed second.
    c.citation.sort = {SortOrder::ByKeys, {{{LocalField::Author}}}};
    c.cite({Jane1999, Adams});
    const FormatResult result = c.format();
    // Both works belong to one group, whose whole text is held by its first citation. The offsets
    // of both count from the start of that text.
    const CStyledString& text = result.citations[0].text;
    EXPECT_EQ(text.Mid(result.citations[0].offset, result.citations[0].length), L"Smith, 1999");
    EXPECT_EQ(text.Mid(result.citations[1].offset, result.citations[1].length), L"Adams, 2005");
    EXPECT_EQ(result.referenceList.entries.at(result.citations[1].entry).records, std::vector<int>{Adams});

    // An entry of duplicates names each of their records.
    Case merged;
    merged.request.context.mergeDuplicates = true;
    // An exact copy under a new index, cited separately. With duplicates merged, the third
    // citation leads to the entry of the second, and that entry names both records.
    const int again = merged.add(merged.request.records[Adams]);
    merged.cite({Jane1999, Adams});
    merged.cite({again});
    const FormatResult mergedResult = merged.format();
    EXPECT_EQ(mergedResult.referenceList.entries.at(mergedResult.citations[2].entry).records,
              (std::vector<int>{Adams, again}));
}

// Covers the page formats alone, without the rules for dashes or Chicago ranges, so typed dashes
// are largely kept.
TEST(PageRange, IsWrittenAsTheStyleAsks)
{
    using enum PageNumberFormat;
    // A shortened end is completed before it is cut: "123-5" means 125, so TwoDigits prints
    // "123-25" and Full "123-125". TwoDigits keeps more digits when more of them change, so
    // 1496-1504 gives "504". Ranges that fall, have no end or use Roman numerals are left alone,
    // and so is 98-102 under Minimal, where the lengths differ.
    const struct {
        PageNumberFormat format;
        const wchar_t *typed, *shown;
    } cases[] = {
        {AsTyped, L"123 - 5", L"123 - 5"},
        {FirstPage, L"123-125, 9", L"123"},
        {Minimal, L"123–125", L"123–5"},
        {Minimal, L"98-102, S12--S19", L"98-102, S12-9"},
        {TwoDigits, L"123-5", L"123-25"},
        {TwoDigits, L"1496-1504; 3-7", L"1496-504; 3-7"},
        {Full, L"123-5", L"123-125"},
        {Full, L"S12-9", L"S12-S19"},
        // Words typed before the pages, as in a citation's pages, go before the range once.
        {Full, L"pp. 45-47", L"pp. 45-47"},
        {Minimal, L"pp. 123-125", L"pp. 123-5"},
        {Full, L"iv-xii, 9-", L"iv-xii, 9-"},
        {Minimal, L"129-123", L"129-123"},
        // Pages numbered within an article hold a dash of their own.
        {FirstPage, L"S21-1-S21-8", L"S21-1"},
        {Full, L"S21-1-S21-8", L"S21-1-S21-8"},
        {Minimal, L"41103-1-41103-9", L"41103-1-9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPages(c.typed, c.format), c.shown);
}

// Chicago ranges depend on the first page. After a multiple of 100 the end is written in full,
// "100–104"; from 101 to 109 past a hundred the changed part is enough, "101–8"; otherwise two
// digits or more are kept, "321–28". When three digits of a four-digit number change, all four are
// written, "1496–1504".
TEST(PageRange, FollowsTheChicagoManualAndItsDashes)
{
    const FieldFormsRec chicago{.enDashRanges = true, .chicagoRanges = true};
    const struct {
        const wchar_t *typed, *shown;
    } cases[] = {
        {L"101-108", L"101–8"},
        {L"808-833", L"808–33"},
        {L"1103-1104", L"1103–4"},
        {L"321-328", L"321–28"},
        {L"498-532", L"498–532"},
        {L"1087-1089", L"1087–89"},
        {L"1496-1504", L"1496–1504"},
        {L"2787-2816", L"2787–2816"},
        {L"11564-11615", L"11564–615"},
        {L"12991-13001", L"12991–3001"},
        {L"100-104", L"100–104"},
        {L"700-709", L"700–709"},
        {L"300-310", L"300–310"},
        {L"1100-1113", L"1100–1113"},
        {L"71-72", L"71–72"},
        {L"96-117", L"96–117"},
        {L"3--10", L"3–10"},
        {L"S12-S19", L"S12–S19"},
        {L"iv-xii, 9-", L"iv–xii, 9-"},
        {L"123-5", L"123–25"},
        {L"S21-1-S21-8", L"S21-1–S21-8"},
        {L"41103-1-41103-9", L"41103-1–41103-9"},
    };
    // TwoDigits is passed along, but the Chicago rule decides: without it 1496-1504 would end in
    // "504".
    for (const auto& c : cases)
        EXPECT_EQ(FormatPages(c.typed, PageNumberFormat::TwoDigits, chicago), c.shown) << c.typed;
    // FirstPage leaves no range to shorten, so it holds even with the Chicago rule on.
    EXPECT_EQ(FormatPages(L"123-125", PageNumberFormat::FirstPage, chicago), L"123");
    // The en dash is a setting of its own and applies to pages that are otherwise left as typed.
    EXPECT_EQ(FormatPages(L"123-125", PageNumberFormat::AsTyped, {.enDashRanges = true}), L"123–125");
    EXPECT_EQ(FormatPages(L"S21-1-S21-8", PageNumberFormat::AsTyped, {.enDashRanges = true}), L"S21-1–S21-8");
    // Without the Chicago rule Minimal cuts the end to the digits that change, 504.
    EXPECT_EQ(FormatPages(L"1496-1504", PageNumberFormat::Minimal, {.enDashRanges = true}), L"1496–504");
    // The en dash goes between the first page and the last, also of pages numbered within an article.
    EXPECT_EQ(FormatPages(L"S21-1-S21-8", PageNumberFormat::Minimal, {.enDashRanges = true}), L"S21-1–8");
    // Each range in the list is treated by itself, and the letter "S" is not repeated at the end
    // of the second.
    EXPECT_EQ(FormatPages(L"41103-1-41103-9, S3-S9", PageNumberFormat::TwoDigits, {.enDashRanges = true}),
              L"41103-1–9, S3–9");
}

} // namespace
