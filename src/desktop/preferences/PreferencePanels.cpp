/*
 * Lists the panels of the preferences window and how each is built. PreferencesController walks
 * the table once, in its constructor, and calls each row's create function to get the page. Pages
 * with a class of their own go through make; those that hold only switches or word lists share
 * SwitchesPage or WordListsPage and differ in the rows given to them here.
 */
#include "desktop/preferences/PreferencePanels.h"

#include "desktop/preferences/pages/DisplayFieldsPage.h"
#include "desktop/preferences/pages/DisplayFontsPage.h"
#include "desktop/preferences/pages/DuplicatesPage.h"
#include "desktop/preferences/pages/FindFullTextPage.h"
#include "desktop/preferences/pages/FolderLocationsPage.h"
#include "desktop/preferences/pages/LibrariesPage.h"
#include "desktop/preferences/pages/OpenURLPage.h"
#include "desktop/preferences/pages/PdfHandlingPage.h"
#include "desktop/preferences/pages/ReferenceTypesPage.h"
#include "desktop/preferences/pages/SwitchesPage.h"
#include "desktop/preferences/pages/SyncPage.h"
#include "desktop/preferences/pages/TemporaryCitationsPage.h"
#include "desktop/preferences/pages/WordListsPage.h"
#include "foundation/prefs/Preferences.h"

namespace {

using namespace Common::Preferences;
using Common::FormattingPrefs::bMergeDuplicates;
using Common::FormattingPrefs::bOmitAuthorYear;
using Common::FormattingPrefs::bSuggestAddin;

// PanelRow::create takes no parameters, so anything a constructor needs has to be a template
// argument: make<SyncPage> is then a plain function whose address fits the table. The page gets no
// parent here; the caller has to place it in a widget that will own it.
template <class Page, auto... arguments>
PreferencePage* make()
{
    return new Page(arguments...);
}

PreferencePage* formatting()
{
    // Each row hands over the address of a preference, not its present value, beside the string
    // key of its label.
    return new SwitchesPage({
        {&bSuggestAddin, "IDS_PREFS_SUGGEST_MATCHES"},
        {&bOmitAuthorYear, "IDS_PREFS_OMIT_AUTHOR_YEAR"},
        {&bMergeDuplicates, "IDS_PREFS_MERGE_DUPLICATES"},
    });
}

PreferencePage* readStatus()
{
    return new SwitchesPage({
        {&bReadIfOpenInReferenceWindow, "IDS_PREFS_READ_IN_REFERENCE_WINDOW"},
        {&bReadIfOpenInLibWindowPanes, "IDS_PREFS_READ_IN_PANES"},
        {&bReadIfRatingIsChanged, "IDS_PREFS_READ_IF_RATED"},
        {&bBoldUnreadReferences, "IDS_PREFS_BOLD_UNREAD"},
    });
}

PreferencePage* termLists()
{
    return new SwitchesPage({
        {&bSuggestTerms, "IDS_PREFS_SUGGEST_TERMS"},
        {&bUpdateTermsOnImport, "IDS_PREFS_TERMS_ON_IMPORT"},
        {&bUpdateTermsOnEntry, "IDS_PREFS_TERMS_ON_ENTRY"},
    });
}

PreferencePage* changeCase()
{
    return new WordListsPage(
        {{Quillmark::IWordListService::List::ChangeCase, "IDS_PREFS_CHANGE_CASE_WORDS"}});
}

PreferencePage* sorting()
{
    return new WordListsPage(
        {{Quillmark::IWordListService::List::AuthorStopWords, "IDS_PREFS_AUTHOR_STOP_WORDS"},
         {Quillmark::IWordListService::List::TitleStopWords, "IDS_PREFS_TITLE_STOP_WORDS"}});
}

} // namespace

// The rows hold functions, not pages, because the table is filled before main, when no
// QApplication exists and no widget may be made. A row's position serves as the index into the
// list, the stack and the controller's entries alike, while the stored last panel is a
// PreferencePanel value. Keep the Libraries row: showPreferences falls back to it, index 7 here,
// for a number that has no row.
const std::vector<PanelRow> kPreferencePanels = {
    {PreferencePanel::ChangeCase, "Change Case", "ChangeCase", changeCase},
    {PreferencePanel::DisplayFields, "Display Fields", "DisplayFields", make<DisplayFieldsPage>},
    {PreferencePanel::DisplayFonts, "Display Fonts", "DisplayFonts", make<DisplayFontsPage>},
    {PreferencePanel::Duplicates, "Duplicates", "Duplicates", make<DuplicatesPage>},
    {PreferencePanel::FindFullText, "Find Full Text", "FindFullText", make<FindFullTextPage>},
    {PreferencePanel::FolderLocations, "Folder Locations", "FolderLocations", make<FolderLocationsPage>},
    {PreferencePanel::Formatting, "Formatting", "Formatting", formatting},
    {PreferencePanel::Libraries, "Libraries", "Libraries", make<LibrariesPage>},
    {PreferencePanel::PdfHandling, "PDF Handling", "PdfHandling", make<PdfHandlingPage>},
    {PreferencePanel::ReadStatus, "Read Status", "HIDD_PROPPAGE_READSTATUS", readStatus},
    {PreferencePanel::ReferenceTypes, "Reference Types", "ReferenceTypes", make<ReferenceTypesPage>},
    {PreferencePanel::Sorting, "Sorting", "Sorting", sorting},
    {PreferencePanel::OnlineAccount, "Sync", "HIDD_SYNC_ACTIVATION", make<SyncPage>},
    {PreferencePanel::TemporaryCitations, "Temporary Citations", "TemporaryCitations",
     make<TemporaryCitationsPage>},
    {PreferencePanel::TermLists, "Term Lists", "TermLists", termLists},
    {PreferencePanel::OpenUrl, "OpenURL", "OpenURL", make<OpenURLPage>},
};
