/*
 * Sets out the style editor's outline as one flat table in display order, where nesting comes from
 * each row's depth, and maps page numbers to the help section they belong to. A row with a page
 * carries a function that builds that page when called, so reading the table creates no widgets.
 * The page number ties the two functions together: a page that gets another number may also need
 * the ranges in StyleHelpSection() changed.
 */
#include "desktop/styleeditor/window/StyleEditorTree.h"

#include "desktop/styleeditor/pages/StyleCategoriesPage.h"
#include "desktop/styleeditor/pages/StyleFormTables.h"
#include "desktop/styleeditor/pages/StyleSortPage.h"
#include "desktop/styleeditor/pages/StyleTemplatePage.h"

namespace {

std::function<StylePage*()> form(const StyleFormTable& (*table)())
{
    // Captures the function pointer and calls it when the page is made, so that filling the topic
    // table doesn't build the form tables too.
    return [table] { return new StyleFormPage(table()); };
}

template <class Page, class... Arguments>
std::function<StylePage*()> make(Arguments... arguments)
{
    // Captures by copy, since the closure outlives this call and its parameters.
    return [=] { return new Page(arguments...); };
}

} // namespace

const std::vector<StyleTopic>& StyleEditorTree()
{
    using namespace StyleFormTables;
    using TP = StyleTemplatePage::Part;
    using SP = StyleSortPage::Part;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. Row order and page numbers are separate: under Footnotes, 27 and 28 stand between 22
    // and 23. Each number from 0 to 32 occurs once, which kStylePanelCount must match; the heading
    // rows keep the default -1 and an empty function.
    static const std::vector<StyleTopic> topics = {
        {"About This Style", 0, 0, form(About)},
        {"Punctuation and Dates", 0, 1, form(Punctuation)},
        {"Anonymous Works", 0, 2, form(AnonymousWorks)},
        {"Page Numbers", 0, 3, form(PageNumbers)},
        {"Journal Names", 0, 4, form(JournalNames)},
        {"Sections", 0, 5, form(Sections)},
        {"Citations", 0},
        {"Templates", 1, 6, make<StyleTemplatePage>(TP::Citation)},
        {"Ambiguous Citations", 1, 7, form(CitationAmbiguity)},
        {"Author Lists", 1, 8, form(CitationAuthorLists)},
        {"Author Name", 1, 9, form(CitationAuthorNames)},
        {"Numbering", 1, 10, form(CitationNumbering)},
        {"Sort Order", 1, 11, make<StyleSortPage>(SP::Citation)},
        {"Bibliography", 0},
        {"Templates", 1, 12, make<StyleTemplatePage>(TP::Bibliography)},
        {"Field Substitutions", 1, 13, form(BibliographyFieldSubstitutions)},
        {"Layout", 1, 14, form(BibliographyLayout)},
        {"Sort Order", 1, 15, make<StyleSortPage>(SP::Bibliography)},
        {"Categories", 1, 16, make<StyleCategoriesPage>()},
        {"Author Lists", 1, 17, form(BibliographyAuthorLists)},
        {"Author Name", 1, 18, form(BibliographyAuthorNames)},
        {"Editor Lists", 1, 19, form(BibliographyEditorLists)},
        {"Editor Name", 1, 20, form(BibliographyEditorNames)},
        {"Title Capitalization", 1, 21, form(BibliographyTitles)},
        {"Footnotes", 0},
        {"Templates", 1, 22, make<StyleTemplatePage>(TP::Footnote)},
        {"Field Substitutions", 1, 27, form(FootnoteFieldSubstitutions)},
        {"Repeated Citations", 1, 28, form(FootnoteRepeatedCitations)},
        {"Author Lists", 1, 23, form(FootnoteAuthorLists)},
        {"Author Name", 1, 24, form(FootnoteAuthorNames)},
        {"Editor Lists", 1, 25, form(FootnoteEditorLists)},
        {"Editor Name", 1, 26, form(FootnoteEditorNames)},
        {"Title Capitalization", 1, 29, form(FootnoteTitles)},
        {"Figures and Tables", 0},
        {"Figures", 1, 30, form(Figures)},
        {"Tables", 1, 31, form(Tables)},
        {"Separation and Punctuation", 1, 32, form(FigureSeparation)},
    };
    return topics;
}

const char* StyleHelpSection(int panel)
{
    // The ranges go by page number, not by row: 27 gives "Footnotes" wherever its row stands.
    if (panel >= 6 && panel <= 11)
        return "Citations";
    if (panel >= 12 && panel <= 21)
        return "Bibliography";
    if (panel >= 22 && panel <= 29)
        return "Footnotes";
    // Pages 0 to 5 and 30 to 32 belong to none of the three sections, nor does -1, so callers must
    // expect null.
    return nullptr;
}
