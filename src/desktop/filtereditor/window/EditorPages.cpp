/*
 * Builds the two fixed page trees of the editor window, one for filters and one for connection
 * files, as rows of a title, a depth and a maker. No page exists until the maker of its row is
 * called, so the rows can be shared while each call makes a page of its own. Both trees end with
 * the same record-reading pages, which withFilterPages appends to the rows that differ.
 */
#include "desktop/filtereditor/window/EditorPages.h"

#include "desktop/filtereditor/pages/ConnectionAboutPage.h"
#include "desktop/filtereditor/pages/ConnectionSearchAttributes.h"
#include "desktop/filtereditor/pages/FilterContinuationPage.h"
#include "desktop/filtereditor/pages/FilterFieldEditPage.h"
#include "desktop/filtereditor/pages/FilterTemplates.h"
#include "desktop/filtereditor/pages/FormTables.h"

namespace {

template <class Page>
EditorPage* make()
{
    return new Page;
}

// Keeps the function rather than its table, so the table is asked for when the page is made and
// not when the rows are built.
std::function<EditorPage*()> form(const FormTable& (*table)())
{
    return [table] { return new FormPage(table()); };
}

// What a connection file has of a filter: how its records are read.
std::vector<EditorPageRow> withFilterPages(std::vector<EditorPageRow> pages)
{
    // Order matters here: the rows of depth 1 hang below the nearest row of depth 0 before them,
    // "Field Editing".
    pages.insert(pages.end(), {
                                  {"Templates", 0, make<FilterTemplates>},
                                  {"Record Layout", 0, form(FormTables::FilterRecLayoutPage)},
                                  {"Continuation Lines", 0, make<FilterContinuationPage>},
                                  {"Field Editing", 0, make<FilterFieldEditPage>},
                                  {"Author Parsing", 1, form(FormTables::FilterAuthorParsingPage)},
                                  {"Editor Parsing", 1, form(FormTables::FilterEditorParsingPage)},
                                  {"Source Parsing", 1, form(FormTables::FilterSourceParsingPage)},
                                  {"MARC Records", 0, form(FormTables::FilterMARCRecsPage)},
                              });
    return pages;
}

} // namespace

const std::vector<EditorPageRow>& EditorPagesOf(ContentKind kind)
{
    // Built at the first call and kept, so the reference that is returned stays valid.
    static const std::vector<EditorPageRow> filter = withFilterPages({
        {"About This Filter", 0, make<ConnectionAboutPage>},
        {"Reference Type", 0, form(FormTables::FilterRefTypePage)},
    });
    static const std::vector<EditorPageRow> connection = withFilterPages({
        {"About This Connection", 0, make<ConnectionAboutPage>},
        {"Connection Settings", 0, form(FormTables::ConnectionSettingsPage)},
        {"Search Attributes", 0, make<ConnectionSearchAttributes>},
        {"Reference Type", 0, form(FormTables::ConnectionRefTypePage)},
    });
    return kind == ContentKind::Connection ? connection : filter;
}
