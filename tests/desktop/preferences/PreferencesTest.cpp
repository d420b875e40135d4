/*
 * Drives the application's Preferences window through its pages, buttons and keyboard, and checks
 * what the panels show, what is stored, and what the other windows and the engine make of it. A
 * typical test launches the application, opens the window at a panel through the fixture, edits by
 * a page accessor or a key, then saves, reverts or closes and reads the result from a preference
 * variable, a service or the preference domain. Answers to dialogs and file panels are set up
 * before the click that opens them, and alerts are taken afterwards as texts. Preference variables
 * and the engine's tables are shared beyond one window, so several tests save the first run's
 * defaults first or put settings back at the end.
 */
#include "foundation/prefs/Preferences.h"
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/import/ImportFeature.h"
#include "desktop/preferences/PreferencePanels.h"
#include "desktop/preferences/PreferencesController.h"
#include "desktop/preferences/PreferencesFeature.h"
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
#include "desktop/preferences/reftypes/RefTypeEditorController.h"
#include "desktop/shell/columns/ColumnLayout.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/messages/MessageBus.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IRecordListExtension.h"
#include "services/IRefTypeService.h"
#include "sharedkit/HelpBook.h"
#include "sharedkit/HelpWindow.h"
#include "support/ApplicationFont.h"
#include "support/Colours.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/forms/ElidingGroupBox.h"
#include "widgets/forms/NarrowPopup.h"
#include "widgets/prefs/AppearancePreferences.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolTip>

#include <optional>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using namespace Common::Preferences;

namespace {

// The fixture gives the tests typed access to the window and its pages, and gathers the panels
// named by each PreferencesChanged message once listen() has been called. The buttons are looked
// up by their labels, so that the tests press what a user would press.
class Preferences : public ApplicationTest {
protected:
    // Needs a launched application, because the feature is found among its providers and used at
    // once. It goes through the feature as a menu command would. While the window is open, a
    // second call returns the same window at the new panel and keeps its unsaved edits.
    PreferencesController& open(PreferencePanel panel = PreferencePanel::Libraries)
    {
        auto* feature = Providers::application().find<PreferencesFeature>();
        PreferencesController& window = feature->showPreferences(panel);
        activate(&window);
        return window;
    }

    // Page has to be the class that the panel is built from, as the cast's result is dereferenced
    // directly. One class can serve several panels: SwitchesPage stands behind Formatting,
    // ReadStatus and TermLists, and WordListsPage behind ChangeCase and Sorting, so the panel must
    // be given along with the class.
    template <class Page>
    static Page& pageOf(PreferencesController& window, PreferencePanel panel)
    {
        return *dynamic_cast<Page*>(window.page(panel));
    }

    // The panels of each Save, in the order that they were saved.
    std::vector<std::vector<PreferencePanel>> saves;

    // Saves made before this call leave no entry, so where it stands in a test decides what the
    // counts mean. The handler captures the fixture and appends to saves, one entry for each
    // message.
    void listen()
    {
        Controller::MessageBus::application().Listen<PreferencesChanged>(
            &m_listener, [this](const PreferencesChanged& change) { saves.push_back(change.panels); });
    }

    // Compares the whole label, with the ampersand that marks its key, so "Save" would not match
    // "&Save". The search covers the window's pages as well as its own row of buttons and takes
    // the first match. The label must exist, since the iterator is dereferenced without a test for
    // the end.
    static QPushButton& button(PreferencesController& window, const QString& text)
    {
        const auto buttons = window.findChildren<QPushButton*>();
        return **std::ranges::find(buttons, text, &QPushButton::text);
    }

    // Save answers for the whole window and Revert Panel for the panel shown. With an edit in
    // ChangeCase and Sorting on show, this is true while revertEnabled() is false.
    static bool saveEnabled(PreferencesController& window) { return button(window, "&Save").isEnabled(); }
    static bool revertEnabled(PreferencesController& window)
    {
        return button(window, "&Revert Panel").isEnabled();
    }

private:
    // Declared after saves and therefore destroyed before it, so the vector that the handler
    // appends to outlives the object the subscription was made with.
    QObject m_listener;
};

// Runs the same application with an import feature whose periods are a fraction of a second, so
// that a test can wait for a watched folder to be read.
class WatchingPreferences : public Preferences {
protected:
    FeatureList createFeatures() override
    {
        using namespace std::chrono_literals;
        // CreateFeatures, with a capital, is the free function that builds the application's list,
        // so this is no call of the override itself.
        FeatureList features = CreateFeatures();
        // The feature is exchanged within its own slot through the reference. The list keeps its
        // length and order, and the loop's iterators stay valid, which erasing and appending would
        // not allow.
        for (auto& feature : features) {
            if (dynamic_cast<ImportFeature*>(feature.get()))
                feature = std::make_unique<ImportFeature>(CPdfAutoImportTrigger::Periods{10ms, 100ms, 60ms});
        }
        return features;
    }
};

} // namespace

// Edits two panels and saves once, to show that Save covers the edited panels and not just the one
// on show. The chain is then followed outwards: the message, the open library's list, and the
// values that a new launch reads.
TEST_F(Preferences, SaveStoresTheEditedPanelsAndEveryWindowFollowsAtOnce)
{
    ILibraryWindow& library = launchWithLibrary();
    listen();
    PreferencesController& window = open(PreferencePanel::ReadStatus);
    window.doSavePreferences(); // The first run's default type is stored.

    // DisplayFonts is edited through its page while ReadStatus is the panel on show. A page can be
    // reached and changed without being shown.
    pageOf<DisplayFontsPage>(window, PreferencePanel::DisplayFonts)
        .chooseFont(DisplayFontsPage::Library, QFont("Liberation Serif", 17));
    pageOf<SwitchesPage>(window, PreferencePanel::ReadStatus).checkBoxOf(bBoldUnreadReferences)->click();
    EXPECT_TRUE(window.isEdited(PreferencePanel::ReadStatus));
    window.doSavePreferences();

    // The save of the first run's defaults came after listen(), so it is the first entry. The
    // second belongs to the two edits, and back() picks it out.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_THAT(saves.back(), ElementsAre(PreferencePanel::DisplayFonts, PreferencePanel::ReadStatus));
    EXPECT_FALSE(saveEnabled(window));
    // The library window may hold several item views, so one match is enough. Size and family are
    // tested on the same view, or two views with half the font each would pass.
    EXPECT_TRUE(std::ranges::any_of(library.window()->findChildren<QAbstractItemView*>(),
                                    [](const QWidget* list) {
                                        return list->font().pointSize() == 17 &&
                                               list->font().family() == "Liberation Serif";
                                    }))
        << "the reference list shows the new font";

    // Launching again makes the application read its settings afresh. The box was ticked by
    // default, so one click stored false, and the font is kept in the domain as two strings, a
    // name and a size written as "17".
    launch();
    EXPECT_FALSE(bBoldUnreadReferences);
    EXPECT_EQ(PreferenceDomain::application().string("prefFontsLibraryFont"), "Liberation Serif");
    EXPECT_EQ(PreferenceDomain::application().string("prefFontsLibraryFontSize"), "17");
}

namespace {

// Takes the focus first, as a user would by Tab or mouse. The tests use Space to toggle a check
// box or button and Down to move a pop-up to its next item.
void press(QWidget& control, Qt::Key key)
{
    control.setFocus();
    QTest::keyClick(&control, key);
}

// Selecting the whole text makes the first key replace it, so the old content doesn't have to be
// known. With andReturn the field also gets Return, which on the word list pages adds the word
// instead of leaving it in the field.
void type(QLineEdit& field, const QString& text, bool andReturn = false)
{
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, text);
    if (andReturn)
        QTest::keyClick(&field, Qt::Key_Return);
}

// Over what the field holds, a key at a time, as a keyboard types any character.
void typeOver(QLineEdit& field, const QString& text)
{
    field.setFocus();
    field.selectAll();
    // The selection is removed by a key of its own, so that the field is empty before the first
    // character comes and a limit on its length isn't met by the old text.
    QTest::keyClick(&field, Qt::Key_Delete);
    // Goes by code points and not by QChar. A character outside the basic plane arrives as one key
    // event whose text has two UTF-16 units; sent as two events, its halves would look like two
    // characters to a field that takes one.
    for (const char32_t character : text.toUcs4()) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&character, 1));
        QApplication::sendEvent(&field, &key);
    }
}

// Gives the state of a box as text, so that check boxes fit the same comparison as the pop-ups,
// fields and lists of the other panels.
QString shown(const QAbstractButton& box)
{
    return box.isChecked() ? "on" : "off";
}

// A change that the user makes in a panel, and what the panel shows of it.
struct PanelChange {
    PreferencePanel panel;
    // Run twice in the test, once before Revert Panel and once after, and must lead to the same
    // shown text both times. It should therefore depend on nothing but the panel's stored state.
    std::function<void(PreferencePage&)> change;
    // Reads the part of the panel that change alters. If it read something else, the check that
    // the text differs from the stored one would fail.
    std::function<QString(PreferencePage&)> shown;
};

// Turns a function for one page class into one for PreferencePage, so that rows for different
// pages fit in one table. It takes a plain function pointer, so the lambdas given to it can't
// capture, and naming the page explicitly is what lets a generic lambda convert. The cast to a
// reference throws std::bad_cast if the row names the wrong class.
template <class Page>
auto on(void (*change)(Page&))
{
    return [change](PreferencePage& page) { change(dynamic_cast<Page&>(page)); };
}

// The counterpart of on() for reading: the same cast and the same limit to lambdas without
// captures, but with the shown text as its result.
template <class Page>
auto of(QString (*shown)(Page&))
{
    return [shown](PreferencePage& page) { return shown(dynamic_cast<Page&>(page)); };
}

// The preference variable itself is the key to its box, so the tests don't depend on the label or
// on the order of the boxes.
QCheckBox& switchOf(SwitchesPage& page, const Common::CPrefBool& preference)
{
    return *page.checkBoxOf(preference);
}

} // namespace

// Takes the panels one after another through the same course: unedited, changed, reverted, changed
// again, saved and loaded again. The texts compared for a check box would be "on", "off", "on",
// "off" and, after the reload, "off".
TEST_F(Preferences, EveryPanelTurnsSaveAndRevertOnWhenChangedAndOffWhenRevertedOrSaved)
{
    launch();
    // Declared ahead of the table because the FolderLocations row refers to it, and created so
    // that the path typed there names a folder that exists.
    const CPath styles = folder / "Other Styles";
    std::filesystem::create_directories(styles.native());
    using List = WordListsPage::List;
    // The rows are independent of one another and their order carries no meaning, as the loop
    // finds the title by the panel. A page whose change needs a local variable has a lambda of its
    // own in place of on().
    const std::vector<PanelChange> changes = {
        {PreferencePanel::ChangeCase,
         on<WordListsPage>([](auto& page) { type(*page.template findChild<QLineEdit*>(), "qPCR", true); }),
         of<WordListsPage>([](auto& page) { return page.words(List::ChangeCase).join(","); })},
        {PreferencePanel::DisplayFields,
         on<DisplayFieldsPage>([](auto& page) { press(page.fieldPopup(0), Qt::Key_Down); }),
         of<DisplayFieldsPage>([](auto& page) { return page.fieldPopup(0).currentText(); })},
        {PreferencePanel::DisplayFonts, on<DisplayFontsPage>([](auto& page) {
             // The answer must be waiting before the button is clicked, since the dialog opens
             // within the click. The handler picks the font and accepts, and the page then shows
             // the font's name and size.
             OnNextDialog<QFontDialog>([](QFontDialog& dialog) {
                 dialog.setCurrentFont(QFont("Liberation Serif", 19));
                 dialog.accept();
             });
             page.template findChild<QPushButton*>()->click();
         }),
         of<DisplayFontsPage>([](auto& page) {
             return page.shownName(DisplayFontsPage::Library) + " " +
                    page.shownSize(DisplayFontsPage::Library);
         })},
        {PreferencePanel::Duplicates,
         on<DuplicatesPage>([](auto& page) { press(page.exactButton(), Qt::Key_Space); }),
         of<DuplicatesPage>([](auto& page) { return shown(page.exactButton()); })},
        {PreferencePanel::FindFullText,
         on<FindFullTextPage>([](auto& page) { press(page.source(2), Qt::Key_Space); }),
         of<FindFullTextPage>([](auto& page) { return shown(page.source(2)); })},
        {PreferencePanel::FolderLocations,
         [&](PreferencePage& page) {
             // Written out instead of using on(), because it captures styles, and a lambda with a
             // capture doesn't convert to a function pointer.
             type(dynamic_cast<FolderLocationsPage&>(page).folderField(ContentKind::Style), styles.qstring());
         },
         of<FolderLocationsPage>([](auto& page) { return page.folderField(ContentKind::Style).text(); })},
        {PreferencePanel::Formatting, on<SwitchesPage>([](auto& page) {
             // Formatting, ReadStatus and TermLists share one page class, and each of their rows
             // names a different preference to find its box by.
             press(switchOf(page, Common::FormattingPrefs::bOmitAuthorYear), Qt::Key_Space);
         }),
         of<SwitchesPage>(
             [](auto& page) { return shown(switchOf(page, Common::FormattingPrefs::bOmitAuthorYear)); })},
        {PreferencePanel::Libraries,
         on<LibrariesPage>([](auto& page) { press(page.actionPopup(), Qt::Key_Down); }),
         of<LibrariesPage>([](auto& page) { return page.actionPopup().currentText(); })},
        {PreferencePanel::PdfHandling,
         on<PdfHandlingPage>([](auto& page) { page.template findChildren<QRadioButton*>()[2]->click(); }),
         of<PdfHandlingPage>([](auto& page) { return QString::number(page.scheme()); })},
        {PreferencePanel::ReadStatus,
         on<SwitchesPage>([](auto& page) { press(switchOf(page, bBoldUnreadReferences), Qt::Key_Space); }),
         of<SwitchesPage>([](auto& page) { return shown(switchOf(page, bBoldUnreadReferences)); })},
        {PreferencePanel::ReferenceTypes,
         on<ReferenceTypesPage>([](auto& page) { press(page.typePopup(), Qt::Key_Down); }),
         of<ReferenceTypesPage>([](auto& page) { return page.typePopup().currentText(); })},
        {PreferencePanel::Sorting, on<WordListsPage>([](auto& page) {
             // The Sorting page has more than one entry field. The second belongs to the title
             // stop words, the list that the reading function of this row joins.
             type(*page.template findChildren<QLineEdit*>()[1], "zur", true);
         }),
         of<WordListsPage>([](auto& page) { return page.words(List::TitleStopWords).join(","); })},
        {PreferencePanel::OnlineAccount,
         on<SyncPage>([](auto& page) { press(page.automaticBox(), Qt::Key_Space); }),
         of<SyncPage>([](auto& page) { return shown(page.automaticBox()); })},
        {PreferencePanel::TemporaryCitations,
         on<TemporaryCitationsPage>([](auto& page) { press(page.useFieldBox(), Qt::Key_Space); }),
         of<TemporaryCitationsPage>([](auto& page) { return shown(page.useFieldBox()); })},
        {PreferencePanel::TermLists,
         on<SwitchesPage>([](auto& page) { press(switchOf(page, bSuggestTerms), Qt::Key_Space); }),
         of<SwitchesPage>([](auto& page) { return shown(switchOf(page, bSuggestTerms)); })},
        {PreferencePanel::OpenUrl,
         on<OpenURLPage>([](auto& page) { press(page.relativeLinksBox(), Qt::Key_Space); }),
         of<OpenURLPage>([](auto& page) { return shown(page.relativeLinksBox()); })},
    };
    // Guards the table against a panel added to the program without a row here. It stops the test
    // before the loop, which would otherwise pass without having looked at the new panel.
    ASSERT_EQ(changes.size(), kPreferencePanels.size());
    PreferencesController& window = open();
    // Stores what the first run fills in, so that the loop starts from a window with nothing left
    // to save, as its first check for each panel demands.
    window.doSavePreferences(); // The first run's defaults are stored.
    for (const PanelChange& row : changes) {
        const std::string name =
            qLocalString(std::ranges::find(kPreferencePanels, row.panel, &PanelRow::panel)->title)
                .toStdString();
        window.showPreferences(static_cast<int>(row.panel));
        PreferencePage& page = *window.page(row.panel);
        // Hides the free function shown() within the loop. It reads the page anew at each call, so
        // the same expression serves before and after a change.
        const auto shown = [&] { return row.shown(page).toStdString(); };
        const std::string stored = shown();
        EXPECT_FALSE(saveEnabled(window) || revertEnabled(window)) << name;

        row.change(page);
        const std::string changed = shown();
        EXPECT_NE(changed, stored) << name;
        EXPECT_TRUE(saveEnabled(window)) << name;
        EXPECT_TRUE(revertEnabled(window)) << name;
        // Clicked as a button and not called as a method, so the check also covers that the button
        // is connected to the panel on show.
        button(window, "&Revert Panel").click();
        EXPECT_EQ(shown(), stored) << name;
        EXPECT_FALSE(saveEnabled(window) || revertEnabled(window)) << name;

        // The same change again must give the same text as before. That shows that Revert Panel
        // brought back the state the change starts from, such as a pop-up's current row, and not
        // just the text shown.
        row.change(page);
        EXPECT_EQ(shown(), changed) << name;
        button(window, "&Save").click();
        EXPECT_FALSE(saveEnabled(window) || revertEnabled(window)) << name;
        // Called on the window itself, showPreferences loads the page from the stored values. The
        // text compared next therefore comes from storage and isn't what the controls still held
        // after the click on Save.
        window.showPreferences(static_cast<int>(row.panel));
        EXPECT_EQ(shown(), changed) << name << " is stored";
    }
    // Collected over the whole run: a single message from one of the panels, on a change, a revert
    // or a save, would fail the test here.
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
}

// A panel counts as edited once something in it was touched; its values aren't compared with the
// stored ones. Both rows end where they began, and Save and Revert Panel are on nevertheless.
TEST_F(Preferences, AChangeTakenBackOrACustomSchemeCancelledLeavesItsPanelEditedUntilReverted)
{
    launch();
    PreferencesController& window = open();
    window.doSavePreferences(); // The first run's defaults are stored.
    const std::vector<std::pair<PreferencePanel, std::function<void(PreferencePage&)>>> changes = {
        {PreferencePanel::ReadStatus, on<SwitchesPage>([](auto& page) {
             // Two presses of Space take the box from ticked to clear and back, so what is shown
             // equals what is stored.
             press(switchOf(page, bBoldUnreadReferences), Qt::Key_Space);
             press(switchOf(page, bBoldUnreadReferences), Qt::Key_Space);
         })},
        {PreferencePanel::PdfHandling, on<PdfHandlingPage>([](auto& page) {
             // The handler comes before the click because the last row of the renaming schemes
             // opens a dialog. Rejected, it sends the choice back to the first scheme, 0, from
             // which the panel started.
             OnNextDialog([](QDialog& dialog) { dialog.reject(); });
             page.template findChildren<QRadioButton*>()[PdfHandlingPage::kCustomScheme]->click();
             EXPECT_EQ(page.scheme(), 0);
         })},
    };
    for (const auto& [panel, change] : changes) {
        window.showPreferences(static_cast<int>(panel));
        change(*window.page(panel));
        EXPECT_TRUE(saveEnabled(window) && revertEnabled(window)) << static_cast<int>(panel);
        // Each row cleans up after itself. Without this the edit of the first would keep Save on,
        // and the checks of the second would prove nothing.
        button(window, "&Revert Panel").click();
        EXPECT_FALSE(saveEnabled(window) || revertEnabled(window)) << static_cast<int>(panel);
    }
}

// Follows two words: "qPCR" is added and saved, "RNAi" is added and then lost when the window
// closes. In between it checks what keeps an unsaved edit alive: changing the panel in the list
// and asking for the window again.
TEST_F(Preferences, AWordAddedWithReturnStaysWhileTheWindowIsOpenAndClosingWithoutSaveDropsIt)
{
    launch();
    PreferencesController& window = open(PreferencePanel::ChangeCase);
    auto& page = pageOf<WordListsPage>(window, PreferencePanel::ChangeCase);
    QLineEdit& word = *page.findChild<QLineEdit*>();
    type(word, "qPCR", true);
    EXPECT_TRUE(page.words(WordListsPage::List::ChangeCase).contains("qPCR"));
    // The empty field is what changes the meaning of the next Return: with text in it the key adds
    // a word, without text it goes on to the Save button.
    EXPECT_EQ(word.text(), "");
    QTest::keyClick(&word, Qt::Key_Return); // With nothing to add, Return is Save's again.
    EXPECT_FALSE(saveEnabled(window));
    // Asks the engine's service at each call, so the same lambda shows the stored list before and
    // after the window closes, separately from what the page displays.
    const auto stored = [] {
        return GetWordListService()->GetWords(Quillmark::IWordListService::List::ChangeCase);
    };
    EXPECT_THAT(stored(), testing::Contains("qPCR"));

    type(word, "RNAi", true);
    // Changes the panel by the list, as a click would, which leaves edits alone; the window's
    // showPreferences would load the stored values again. The cast works because the rows of the
    // list stand in the order of the panels' numbers.
    window.findChild<QListWidget*>()->setCurrentRow(static_cast<int>(PreferencePanel::Sorting));
    EXPECT_TRUE(saveEnabled(window));
    EXPECT_FALSE(revertEnabled(window)) << "Sorting holds no edit";
    window.findChild<QListWidget*>()->setCurrentRow(static_cast<int>(PreferencePanel::ChangeCase));
    EXPECT_TRUE(page.words(WordListsPage::List::ChangeCase).contains("RNAi"));
    EXPECT_TRUE(revertEnabled(window));

    // Asked for again while it is open, as from the library window's menu or the guide, it keeps them.
    EXPECT_EQ(&open(PreferencePanel::OnlineAccount), &window);
    EXPECT_EQ(window.currentPanel(), PreferencePanel::OnlineAccount);
    EXPECT_TRUE(window.isEdited(PreferencePanel::ChangeCase));
    EXPECT_TRUE(page.words(WordListsPage::List::ChangeCase).contains("RNAi"));
    EXPECT_TRUE(saveEnabled(window));

    // Closing drops the edits without a question. The reference to the page stays usable, because
    // the window is kept and shown again, and opening it loads the stored words into the same
    // page.
    button(window, "&Close").click();
    EXPECT_THAT(stored(), testing::Not(testing::Contains("RNAi")));
    open(PreferencePanel::ChangeCase);
    EXPECT_FALSE(page.words(WordListsPage::List::ChangeCase).contains("RNAi"));
    EXPECT_FALSE(saveEnabled(window));
}

// A number that stands for no panel leads to Libraries instead of failing.
TEST_F(Preferences, OpensOnLibrariesForAPanelItDoesNotHave)
{
    launch();
    // The list of panels is numbered from 0 and has 16 entries, so 16 is the first number past its
    // end, and 255 lies far beyond it.
    for (const int panel : {16, 255}) {
        auto& window = open();
        window.showPreferences(panel);
        EXPECT_EQ(window.currentPanel(), PreferencePanel::Libraries) << panel;
    }
    // The menu command names no panel, so it too must end at Libraries.
    EXPECT_TRUE(run("edit.preferences"));
    EXPECT_EQ(open().currentPanel(), PreferencePanel::Libraries);
}

// The key is sent to whatever holds the focus, first in the list of panels and then in a text
// field. A field handles many Ctrl keys itself, so the second case shows that this one still
// reaches the window.
TEST_F(Preferences, CtrlWClosesTheWindowAsTheFileMenusCloseDoesOtherWindows)
{
    launch();
    for (const PreferencePanel panel : {PreferencePanel::Libraries, PreferencePanel::TemporaryCitations}) {
        PreferencesController& window = open(panel);
        if (panel == PreferencePanel::TemporaryCitations) {
            auto& page = pageOf<TemporaryCitationsPage>(window, panel);
            page.symbolField(TemporaryCitationsPage::Open).setFocus();
            // Without this check a focus that failed to move would quietly turn the second case
            // into a repeat of the first.
            ASSERT_EQ(QApplication::focusWidget(), &page.symbolField(TemporaryCitationsPage::Open));
        }
        ASSERT_TRUE(window.isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(window.isVisible()) << static_cast<int>(panel);
    }
}

// The window object is reused, and with it the focus would stay where it was when the window
// closed. The test leaves it on Close, where a Return meant for the reopened window would close it
// again.
TEST_F(Preferences, ReopenedTheWindowStartsFromTheListOfPanels)
{
    launch();
    PreferencesController& window = open(PreferencePanel::TemporaryCitations);
    QListWidget& panels = *window.findChild<QListWidget*>();
    EXPECT_EQ(QApplication::focusWidget(), &panels);
    // Closes by the keyboard so that Close really holds the focus at that moment; a click() from
    // code would leave the focus in the list.
    button(window, "&Close").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(window.isVisible());
    open(PreferencePanel::TemporaryCitations);
    EXPECT_EQ(QApplication::focusWidget(), &panels);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible()) << "Return pressed Close again";
}

// Set Defaults changes what the panel shows and leaves the preference alone until Save, so that
// Revert Panel can still go back to the stored value.
TEST_F(Preferences, SetDefaultsMarksThePanelAndRevertClearsIt)
{
    launch();
    PreferencesController& window = open(PreferencePanel::TermLists);
    // The default is true, so the stored value is set to false to make the two differ. The page
    // has already been loaded by open(), which is why it is shown once more below to pick the new
    // value up.
    bSuggestTerms = false;
    window.showPreferences(static_cast<int>(PreferencePanel::TermLists));
    auto& page = pageOf<SwitchesPage>(window, PreferencePanel::TermLists);
    EXPECT_FALSE(page.checkBoxOf(bSuggestTerms)->isChecked());
    window.doSetDefault();
    EXPECT_TRUE(page.checkBoxOf(bSuggestTerms)->isChecked());
    EXPECT_TRUE(window.isEdited(PreferencePanel::TermLists));
    EXPECT_FALSE(bSuggestTerms) << "nothing is stored before Save";
    window.doRevertPanel();
    EXPECT_FALSE(window.isEdited(PreferencePanel::TermLists));
    EXPECT_FALSE(page.checkBoxOf(bSuggestTerms)->isChecked());
}

// Goes through a refused save and then an accepted one on the same panel. The refusal must leave
// the stored markers and the edit as they are, so that the user can correct the symbols without
// typing the rest again.
TEST_F(Preferences, ClashingCitationSymbolsAreRefusedAndThePanelStaysEdited)
{
    TestLibrary records;
    const RecordId id = records.add({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}});
    launch();
    listen();
    PreferencesController& window = open(PreferencePanel::TemporaryCitations);
    auto& page = pageOf<TemporaryCitationsPage>(window, PreferencePanel::TemporaryCitations);
    // The example is built from the default symbols: braces around the citation and "#" in front
    // of the record number.
    EXPECT_EQ(page.examples()[0], "{Smith, 2001 #71}");
    pageOf<SwitchesPage>(window, PreferencePanel::Formatting)
        .checkBoxOf(Common::FormattingPrefs::bMergeDuplicates)
        ->click();
    window.showPreferences(static_cast<int>(PreferencePanel::TemporaryCitations)); // That edit is dropped.

    QLineEdit& marker = page.symbolField(TemporaryCitationsPage::RecordNumber);
    marker.selectAll();
    // The opening delimiter is "{" as well, so the two symbols clash and the citation couldn't be
    // taken apart again. Save answers with one alert, and the stored marker stays "#".
    QTest::keyClicks(&marker, "{");
    EXPECT_TRUE(window.isEdited(PreferencePanel::TemporaryCitations));
    window.doSavePreferences();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"These symbols can't be used")));
    EXPECT_EQ(strRecNumMarker.value(), L"#");
    EXPECT_TRUE(window.isEdited(PreferencePanel::TemporaryCitations));
    EXPECT_TRUE(saveEnabled(window));

    // Put right from code, which Qt doesn't count as typing; the panel is still marked as edited
    // from the refused save, so Save has something to store.
    marker.setText("#");
    page.symbolField(TemporaryCitationsPage::Open).setText("[");
    page.symbolField(TemporaryCitationsPage::Close).setText("]");
    QTest::keyClick(&page.symbolField(TemporaryCitationsPage::Close), Qt::Key_Return); // which presses Save
    EXPECT_FALSE(window.isEdited(PreferencePanel::TemporaryCitations));
    std::string text;
    // Asks the engine for the citation, to show that the saved symbols reach it and not just the
    // page's example. The record's number is given by the library, so the pattern accepts any run
    // of digits.
    ASSERT_EQ(GetRecordListExtension()->GetTemporaryCitations(*ListOf({id}), text), Status::Ok);
    EXPECT_THAT(text, testing::MatchesRegex("\\[Li, 2001 #[0-9]+\\]"));
}

// The example shows the form that Quillmark writes, and finds the record by: the field's value after the
// marker.
TEST_F(Preferences, TheExamplesOfAFieldInPlaceOfTheRecordNumberShowItAfterTheMarker)
{
    TestLibrary records;
    const RecordId id =
        records.add({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}, {Field::AccessionNumber, L"A-17"}});
    // Puts both settings back however the test ends. A failed ASSERT returns from the function
    // early and would skip plain statements at its end, leaving the next test with another field
    // in place of the record number.
    const auto restore = qScopeGuard([] {
        bUseOtherField.reset();
        strOtherField.reset();
    });
    launch();
    PreferencesController& window = open(PreferencePanel::TemporaryCitations);
    auto& page = pageOf<TemporaryCitationsPage>(window, PreferencePanel::TemporaryCitations);
    page.useFieldBox().click();
    page.fieldPopup().setCurrentIndex(
        page.fieldPopup().findText(QString::fromStdWString(GetFieldName(Field::AccessionNumber))));
    // The page has no real record to quote, so it shows the field's name where the value will
    // stand. The first two examples are compared, one plain and one with a text before the author.
    EXPECT_THAT(page.examples().mid(0, 2),
                ElementsAre("{Smith, 2001 #Accession Number}", "{See \\Smith, 2001 #Accession Number}"));
    window.doSavePreferences();
    std::string text;
    ASSERT_EQ(GetRecordListExtension()->GetTemporaryCitations(*ListOf({id}), text), Status::Ok);
    // The same form from the engine, now with the record's own value: "#Accession Number" in the
    // example becomes "#A-17" here.
    EXPECT_EQ(text, "{Li, 2001 #A-17}");
}

// A citation is read by the first character of each marker, so that "##" would lose the record number that
// it was written with.
TEST_F(Preferences, TheRecordNumberAndPrefixMarkersTakeOneCharacter)
{
    launch();
    PreferencesController& window = open(PreferencePanel::TemporaryCitations);
    auto& page = pageOf<TemporaryCitationsPage>(window, PreferencePanel::TemporaryCitations);
    using Symbol = TemporaryCitationsPage::Symbol;
    // The rows run in order and leave their text in the fields, and the example checked after the
    // loop is built from what they left. "##" keeps its first key and loses the second. In the
    // third row the "!" is refused although the field holds two UTF-16 units, so the limit counts
    // characters. The delimiters and the notes symbol take several.
    const struct {
        Symbol symbol;
        const char* typed;
        QString shown;
    } cases[] = {
        {Symbol::RecordNumber, "##", "#"},
        {Symbol::Prefix, "~~", "~"},
        {Symbol::RecordNumber, "\xF0\x9F\x94\x96!", "\xF0\x9F\x94\x96"}, // one character of two UTF-16 units
        {Symbol::Open, "<<", "<<"},
        {Symbol::Close, ">>", ">>"},
        {Symbol::Notes, "NB:", "NB:"},
    };
    for (const auto& [symbol, typed, shown] : cases) {
        QLineEdit& field = page.symbolField(symbol);
        typeOver(field, QString::fromUtf8(typed));
        EXPECT_EQ(field.text(), shown) << typed;
    }
    // The string is split before "117" because a hex escape in C++ takes in every hex digit that
    // follows it: written together, the digits would become part of the last byte.
    EXPECT_EQ(page.examples()[1], QString::fromUtf8("<<See ~Smith, 2001 \xF0\x9F\x94\x96") + "117>>");

    // Put in whole, as a paste, or not at all.
    QLineEdit& marker = page.symbolField(Symbol::RecordNumber);
    // insert() hands over both characters at once. The field refuses the text as a whole and
    // doesn't shorten it to "%", so it stays as empty as clear() left it.
    marker.clear();
    marker.insert("%%");
    EXPECT_EQ(marker.text(), "");
    window.doRevertPanel();
}

// As the delimiters, the markers are no letters or digits: a marker "n" would read "Johnson" as "Joh".
TEST_F(Preferences, ALetterOrDigitAsTheRecordNumberOrPrefixMarkerIsRefused)
{
    launch();
    PreferencesController& window = open(PreferencePanel::TemporaryCitations);
    auto& page = pageOf<TemporaryCitationsPage>(window, PreferencePanel::TemporaryCitations);
    using Symbol = TemporaryCitationsPage::Symbol;
    // The first four rows each have one letter or digit, among them a letter outside ASCII, and
    // must leave the stored marker at "#". The row that is accepted comes last, because it stores
    // "%", and a refused row after it would find that instead.
    const struct {
        const char *number, *prefix;
        bool refused;
    } cases[] = {
        {"n", "\\", true}, {"1", "\\", true}, {"#", "S", true}, {"#", "\xC3\xA9", true}, {"%", "~", false},
    };
    for (const auto& [number, prefix, refused] : cases) {
        typeOver(page.symbolField(Symbol::RecordNumber), QString::fromUtf8(number));
        typeOver(page.symbolField(Symbol::Prefix), QString::fromUtf8(prefix));
        window.doSavePreferences();
        EXPECT_EQ(alerts.takeTexts().size(), refused ? 1u : 0u) << number << " " << prefix;
        EXPECT_EQ(strRecNumMarker.qstring(), refused ? "#" : "%") << number << " " << prefix;
    }
    // The last row was really saved, so both markers go back to their defaults for the tests that
    // follow.
    strRecNumMarker.reset();
    strPrefixMarker.reset();
}

// Opening the panel must not rewrite the stored columns, even where a pop-up can't offer a field.
// Saving then closes the gaps and moves each width along with its column.
TEST_F(Preferences, EmptiedColumnsCloseUpAndOpeningKeepsTheLayout)
{
    launch();
    ColumnLayout custom = ColumnLayout::defaults();
    // The swap puts Title in slot 2 and Author in slot 4, an order that differs from the defaults,
    // so a layout silently replaced by them would be noticed.
    std::swap(custom.columns[2], custom.columns[4]);
    custom.columns[2].width = 333;
    custom.columns[6].field = Field{9999}; // Offered by no list.
    custom.storeWidths();
    PreferenceDomain::application().remove("DefaultStyleName"); // As on the first run.

    PreferencesController& window = open(PreferencePanel::DisplayFields);
    EXPECT_TRUE(ColumnLayout::stored().columns == custom.columns) << "opening stores nothing";
    auto& page = pageOf<DisplayFieldsPage>(window, PreferencePanel::DisplayFields);
    // Slots 1 and 3 are emptied, so the columns in 2, 4, 5, 6 and 7 move up to 1 to 5, and 6 and 7
    // are left empty. The field chosen for slot 8 keeps its place. Title had the width 333 in slot
    // 2 and must still have it in slot 1.
    page.chooseField(1, Field::EmptySlot);
    page.chooseField(3, Field::EmptySlot);
    page.chooseField(8, Field::ReferenceType);
    // Choosing a field also fills in its heading, here with a shorter name than the field's own.
    EXPECT_EQ(page.headingField(8).text(), "Ref Type");
    window.doSavePreferences();

    std::vector<Field> fields;
    for (const ColumnLayout::Slot& slot : ColumnLayout::stored().columns)
        fields.push_back(slot.field);
    EXPECT_THAT(fields, ElementsAre(Field::ReadStatus, Field::Title, Field::Author, Field::Rating,
                                    Field{9999}, Field::LastUpdated, Field::EmptySlot, Field::EmptySlot,
                                    Field::ReferenceType, Field::EmptySlot));
    EXPECT_EQ(ColumnLayout::stored().columns[1].width, 333) << "a width goes with its column";
}

// The panel treats its two kinds of setting differently on Set Defaults: the columns are stored
// right away, while the check box shows its default and waits for Save. The panel therefore still
// counts as edited afterwards.
TEST_F(Preferences, SetDefaultsOfTheColumnsStoresTheColumnsAndShowsEveryDefault)
{
    launch();
    ColumnLayout custom = ColumnLayout::defaults();
    // Makes the stored columns differ from the defaults. Author moves from slot 2 to slot 4, so
    // finding it in slot 2 again shows that the defaults are back.
    std::swap(custom.columns[2], custom.columns[4]);
    custom.storeWidths();
    bDisplayMultipleAuthors = true;

    PreferencesController& window = open(PreferencePanel::DisplayFields);
    auto& page = pageOf<DisplayFieldsPage>(window, PreferencePanel::DisplayFields);
    QCheckBox& authors = *page.findChild<QCheckBox*>();
    ASSERT_TRUE(authors.isChecked());
    window.doSetDefault();
    EXPECT_EQ(SelectedField(page.fieldPopup(2)), Field::Author);
    EXPECT_TRUE(ColumnLayout::stored().columns == ColumnLayout::defaults().columns)
        << "the columns are stored at once";
    EXPECT_FALSE(authors.isChecked()) << "the switch shows its default too";
    EXPECT_TRUE(bDisplayMultipleAuthors) << "the switch waits for Save";
    EXPECT_TRUE(window.isEdited(PreferencePanel::DisplayFields));
    window.doSavePreferences();
    EXPECT_FALSE(bDisplayMultipleAuthors);
}

// The list of references must not end up without columns, so the first slot falls back to Author
// when nothing else is left.
TEST_F(Preferences, ColumnsThatAllCloseUpLeaveTheAuthor)
{
    // Made by its constructor and not by defaults(), so its slots are empty. The function is
    // static and works on the layout alone, which is why no application is launched.
    ColumnLayout layout;
    DisplayFieldsPage::closeUpEmptyColumns(layout);
    EXPECT_EQ(layout.columns[0].field, Field::Author);
    EXPECT_EQ(layout.columns[1].field, Field::EmptySlot);
}

// Covers how the stop word lists treat repeats, and what a saved stop word does to a library that
// is already open.
TEST_F(Preferences, StopWordsAreListedOnceAndTheListSortsWithoutThemOnceSaved)
{
    TestLibrary records;
    records.add({{Field::Author, L"Meyer, Bo"}});
    records.add({{Field::Author, L"von Adam, Al"}});
    // The library is written and closed first, as the application then opens the same file by its
    // path.
    records.close();
    launch({records.path()});
    ILibraryWindow& library = *documents().frontDocument();
    // With "von" counted as part of the name, Meyer sorts before von Adam. The check fixes the
    // order that the save has to turn round.
    ASSERT_THAT(TextsOf(*library.currentRecordList(), Field::Author),
                ElementsAre("Meyer, Bo", "von Adam, Al"));
    listen();
    PreferencesController& window = open(PreferencePanel::Sorting);
    auto& sorting = pageOf<WordListsPage>(window, PreferencePanel::Sorting);
    const QStringList before = sorting.words(WordListsPage::List::TitleStopWords);
    // The second "Zum" is refused because it equals the first, and "zum" is accepted because case
    // counts. "von" goes to the other list of the page, the one for authors, where it makes the
    // name sort as Adam, before Meyer.
    EXPECT_TRUE(sorting.addWord(WordListsPage::List::TitleStopWords, "Zum"));
    EXPECT_FALSE(sorting.addWord(WordListsPage::List::TitleStopWords, "Zum"));
    EXPECT_TRUE(sorting.addWord(WordListsPage::List::TitleStopWords, "zum")) << "the comparison is exact";
    EXPECT_TRUE(sorting.addWord(WordListsPage::List::AuthorStopWords, "von"));
    // ChangeCase is built from the same page class as Sorting, so this makes sure that an edit
    // marks its own panel alone.
    EXPECT_FALSE(window.isEdited(PreferencePanel::ChangeCase));
    window.doSavePreferences();

    EXPECT_THAT(saves, ElementsAre(testing::Contains(PreferencePanel::Sorting)));
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::Author),
                ElementsAre("von Adam, Al", "Meyer, Bo"));
    // The words keep the order in which they were added: the list as it was, then "Zum", then
    // "zum". This list isn't sorted, unlike that of the Change Case panel.
    std::vector<std::string> expected;
    for (const QString& word : before + QStringList{"Zum", "zum"})
        expected.push_back(word.toStdString());
    EXPECT_EQ(GetWordListService()->GetWords(Quillmark::IWordListService::List::TitleStopWords), expected);
    end(); // While the files of its libraries are there.
}

// The Change Case list differs from the stop words in two ways: it is kept sorted without regard
// to case, and it takes the same word twice.
TEST_F(Preferences, ChangeCaseWordsStayInOrderWhateverTheirCase)
{
    launch();
    PreferencesController& window = open(PreferencePanel::ChangeCase);
    auto& changeCase = pageOf<WordListsPage>(window, PreferencePanel::ChangeCase);
    // Added out of order and in mixed case: sorted by character codes, "Apple" would come before
    // words in small letters whatever they are. The second "banana" is accepted too, as the count
    // of 2 below confirms.
    for (const char* word : {"zebra", "Apple", "banana", "banana"})
        EXPECT_TRUE(changeCase.addWord(WordListsPage::List::ChangeCase, word));
    const QStringList shown = changeCase.words(WordListsPage::List::ChangeCase);
    // The comparison is a strict "less than", as the standard algorithm requires. The two equal
    // entries are no fault in the order under it.
    EXPECT_TRUE(std::ranges::is_sorted(shown, [](const QString& one, const QString& other) {
        return one.compare(other, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_EQ(shown.count("banana"), 2);
    EXPECT_TRUE(window.isEdited(PreferencePanel::ChangeCase));
    auto* list = changeCase.findChild<QListWidget*>();
    // The index in the page's words serves as the row of the widget, since both have the same
    // order.
    list->setCurrentRow(static_cast<int>(shown.indexOf("zebra")));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // The word may leave the list after the key event has returned, so the test lets events run
    // until it has gone and doesn't look at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !changeCase.words(WordListsPage::List::ChangeCase).contains("zebra"); }));
    window.doSavePreferences();
    const auto stored = GetWordListService()->GetWords(Quillmark::IWordListService::List::ChangeCase);
    EXPECT_EQ(std::ranges::count(stored, "Apple"), 1);
}

// Follows changed names through the whole chain: the type editor, the page's own copy, the engine
// on Save, an open reference editor, an exported file and back again. At each stage it checks that
// nothing has gone further than it should.
TEST_F(Preferences, RenamedFieldsReachTheEngineAndTheEditorsOnSaveAndSurviveExportAndImport)
{
    TestLibrary records;
    records.add({{Field::Title, L"A book"}}, RefType::Book);
    records.close();
    launch({records.path()});
    ILibraryWindow& library = *documents().frontDocument();
    library.editReferences(library.currentRecordList());
    QMRefItemTable* editor = nullptr;
    // The reference editor is a window of its own, so it is searched for among the top-level
    // widgets. The library's window is left out because it may hold a table of the same class, and
    // hidden windows because they may be left from earlier.
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (auto* table = shown->findChild<QMRefItemTable*>();
            table && shown->isVisible() && shown != library.window())
            editor = table;
    }
    ASSERT_TRUE(editor);
    PreferencesController& window = open(PreferencePanel::ReferenceTypes);
    auto& page = pageOf<ReferenceTypesPage>(window, PreferencePanel::ReferenceTypes);
    const auto types = GetRefTypeService();
    const Quillmark::ReferenceType generic = *types->GetReferenceType(RefType::Generic);
    const Quillmark::ReferenceType book = *types->GetReferenceType(RefType::Book);
    // Row 0 of the editor's table holds the type's name and the fields follow, hence the 1 added
    // to the field's index: a field at index 5 of the generic type would be in row 6.
    const int row =
        static_cast<int>(std::ranges::find(generic.fields, Field::Custom1, &Quillmark::FieldLabel::field) -
                         generic.fields.begin()) +
        1;

    // The parameter hides the outer editor, which is the table of the open reference. Within the
    // function the name stands for the dialog of reference types.
    page.showRefEditor([&](RefTypeEditorController& editor) {
        // findData gives -1 when nothing matches: the generic type isn't offered for editing, as
        // it is the pattern that the others are compared with.
        EXPECT_EQ(editor.typePopup().findData(static_cast<int>(RefType::Generic)), -1);
        editor.showType(RefType::Book);
        editor.table().setCurrentCell(0, 1);
        EXPECT_FALSE(editor.applyToAllButton().isEnabled()) << "the name row has no Apply to All";
        editor.table().item(row, 1)->setText("Shelf Mark");
        editor.table().setCurrentCell(row, 1);
        EXPECT_TRUE(editor.applyToAllButton().isEnabled());
        // Apply to All copies the label of the current row to the other types, so the current cell
        // has to be set before the click. Map is shown last on purpose, because the type on show
        // when the dialog is accepted becomes the default type.
        editor.applyToAllButton().click();
        editor.showType(RefType::Map);
        editor.table().item(0, 1)->setText("Chart");
        EXPECT_EQ(editor.typePopup().currentText(), "Chart") << "the popup follows the name";
        // Queued, so that the dialog closes after this function has returned to the event loop and
        // not while it is still using the editor.
        QMetaObject::invokeMethod(&editor, &QDialog::accept, Qt::QueuedConnection);
    });
    EXPECT_TRUE(window.isEdited(PreferencePanel::ReferenceTypes));
    EXPECT_EQ(SelectedRefType(page.typePopup()), RefType::Map) << "the type shown last becomes the default";
    EXPECT_EQ(*types->GetReferenceType(RefType::Book), book) << "nothing reaches the engine before Save";
    window.doSavePreferences();

    // Book was edited directly, and the other two were never shown in the editor, so their label
    // proves that Apply to All went beyond the type on show.
    for (const RefType type : {RefType::Book, RefType::JournalArticle, RefType::Thesis})
        EXPECT_EQ(types->GetReferenceType(type)->label(Field::Custom1), "Shelf Mark");
    EXPECT_EQ(types->GetReferenceType(RefType::Map)->name, "Chart");
    // Compared as a whole with the copy taken at the start: the generic type must not take part in
    // Apply to All.
    EXPECT_EQ(*types->GetReferenceType(RefType::Generic), generic);
    EXPECT_EQ(PreferenceDomain::application().integer("DefRefType"), static_cast<int>(RefType::Map));
    ASSERT_TRUE(editor->rowOf(Field::Custom1));
    EXPECT_EQ(editor->rowOf(Field::Custom1)->title(), "Shelf Mark") << "the open editor follows at once";

    // The answer is given before the call, which opens a file panel and waits for it. The import
    // further down needs an answer of its own.
    const CPath exported = folder / "types.xml";
    filePanels.answer(exported);
    page.exportTable();
    // Brings back and saves the default names, so that "Chart" can come from nothing but the file.
    // Right after the import the engine still says "Map", as an import is an edit of the panel
    // like any other and needs Save.
    window.doSetDefault();
    window.doSavePreferences();
    EXPECT_EQ(types->GetReferenceType(RefType::Map)->name, "Map");
    filePanels.answer(exported);
    page.importTable();
    EXPECT_EQ(types->GetReferenceType(RefType::Map)->name, "Map") << "an import waits for Save";
    window.doSavePreferences();
    EXPECT_EQ(types->GetReferenceType(RefType::Map)->name, "Chart");
    EXPECT_EQ(types->GetReferenceType(RefType::Thesis)->label(Field::Custom1), "Shelf Mark");
    // The table is the user's file and the engine's for the rest of the program, as a later test launches.
    window.doSetDefault();
    // Stores the defaults once more, since later tests in the same program would otherwise meet
    // "Chart" and "Shelf Mark".
    window.doSavePreferences();
    end(); // While the files of its libraries are there.
}

// The generic type's column, which can't be edited, takes the colour of a theme that the desktop turns to
// while the editor is open.
TEST_F(Preferences, TheEditorsFixedColumnFollowsAChangeOfTheme)
{
    launch();
    PreferencesController& window = open(PreferencePanel::ReferenceTypes);
    auto& page = pageOf<ReferenceTypesPage>(window, PreferencePanel::ReferenceTypes);
    page.showRefEditor([&](RefTypeEditorController& editor) {
        // Derived from the editor's present palette, so that the colour expected below can be read
        // from the same object that the editor is given.
        const QPalette dark = DarkPalette(editor.palette());
        editor.setPalette(dark); // as a change of the application's reaches its windows
        // The first and the last row stand for the column. The items carry their own background,
        // which a new palette doesn't change unless the editor sets it again.
        for (const int row : {0, editor.table().rowCount() - 1})
            EXPECT_EQ(editor.table().item(row, 0)->background().color(), dark.color(QPalette::AlternateBase))
                << row;
        QMetaObject::invokeMethod(&editor, &QDialog::reject, Qt::QueuedConnection);
    });
}

// A clash is reported when OK is pressed and not while typing, since a name on its way to
// something else may match another type's for a moment.
TEST_F(Preferences, TheEditorRefusesANameThatAnotherTypeHas)
{
    launch();
    PreferencesController& window = open(PreferencePanel::ReferenceTypes);
    auto& page = pageOf<ReferenceTypesPage>(window, PreferencePanel::ReferenceTypes);
    page.showRefEditor([&](RefTypeEditorController& editor) {
        editor.showType(RefType::Map);
        // The pop-up follows "b", "bo" and "boo", but at "book" it stays at "boo", because that
        // name belongs to Book; case makes no difference to the comparison.
        for (const char* typed : {"b", "bo", "boo", "book"}) // As each key hands it on.
            editor.table().item(0, 1)->setText(typed);
        EXPECT_EQ(editor.typePopup().currentText(), "boo");
        QPushButton* ok = editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ok->click();
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"already named \"book\"")));
        // A dialog's result is Rejected until it is accepted, so this shows that the click on OK
        // didn't close it. The name then goes back to "Map" in the table and in the pop-up.
        EXPECT_EQ(editor.result(), QDialog::Rejected) << "OK is refused";
        EXPECT_EQ(editor.table().item(0, 1)->text(), "Map");
        EXPECT_EQ(editor.typePopup().currentText(), "Map");
        editor.table().item(0, 1)->setText("Chart");
        // With a free name the same button works. The click is queued because it closes the dialog
        // that is still running this function.
        QMetaObject::invokeMethod(ok, &QPushButton::click, Qt::QueuedConnection);
    });
    EXPECT_EQ(page.map().at(RefType::Map).name, L"Chart");
    EXPECT_EQ(page.map().at(RefType::Book).name, L"Book");
}

// A button that opens a dialog or a file panel tells what it changes itself: cancelled, failed or only
// exporting, it leaves its panel as it was, with Save and Revert Panel off.
TEST_F(Preferences, ACancelledDialogAFailedImportOrAnExportLeavesThePanelUnedited)
{
    launch();
    PreferencesController& window = open(PreferencePanel::ReferenceTypes);
    auto& page = pageOf<ReferenceTypesPage>(window, PreferencePanel::ReferenceTypes);
    window.doSavePreferences();
    // A copy and not a reference, so that it can be compared with the page's table after the
    // dialog, the import and the export.
    const RefTypesMap before = page.map();
    OnNextDialog<RefTypeEditorController>([](RefTypeEditorController& editor) {
        EXPECT_THAT(KeyboardFaults(editor), IsEmpty());
        editor.showType(RefType::Book);
        // A real change is made inside the dialog before it is rejected. Without one, an unedited
        // panel would say nothing about whether Cancel drops the dialog's edits.
        editor.table().item(0, 1)->setText("Volume");
        EXPECT_TRUE(editor.defaultsButton().isEnabled());
        editor.reject();
    });
    button(window, qLocalString("IDS_PREFS_MODIFY_TYPES")).click();
    // The file breaks off in the middle of a tag, so reading it fails. One alert is expected,
    // whatever its wording, and the table has to stay as it was.
    filePanels.answer(folder.write("damaged.xml", "<RefTypes><RefType"));
    button(window, qLocalString("IDS_PREFS_IMPORT_TYPES")).click();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::_));
    filePanels.answer(folder / "Reference Types.xml");
    button(window, qLocalString("IDS_PREFS_EXPORT_TYPES")).click();
    EXPECT_TRUE(std::filesystem::exists((folder / "Reference Types.xml").native()));
    EXPECT_TRUE(page.map() == before);
    EXPECT_FALSE(window.isEdited(PreferencePanel::ReferenceTypes));
    EXPECT_FALSE(saveEnabled(window) || revertEnabled(window));

    // Each Choose button, its font dialog or file panel cancelled, and the account's Sign In.
    for (const PreferencePanel panel :
         {PreferencePanel::DisplayFonts, PreferencePanel::FolderLocations, PreferencePanel::PdfHandling,
          PreferencePanel::OpenUrl, PreferencePanel::OnlineAccount}) {
        window.showPreferences(static_cast<int>(panel));
        // The search starts at the page, so Save, Revert Panel and Close aren't among the buttons
        // clicked.
        for (QPushButton* choose : window.page(panel)->findChildren<QPushButton*>()) {
            // Made anew for each button and gone at the end of its turn. It answers however many
            // dialogs a click opens, whereas OnNextDialog waits for one.
            const OnEachDialog<QDialog> cancel([](QDialog& dialog) { dialog.reject(); });
            choose->click();
            EXPECT_FALSE(window.isEdited(panel)) << choose->text().toStdString();
        }
        EXPECT_FALSE(saveEnabled(window) || revertEnabled(window)) << static_cast<int>(panel);
    }
}

// Covers the list of libraries to open at the start, from the panel through storage to the next
// launch.
TEST_F(Preferences, ListedLibrariesOpenAtTheNextLaunch)
{
    launchWithLibrary("First.qmk");
    newLibrary("Second.qmk");
    PreferencesController& window = open(PreferencePanel::Libraries);
    auto& page = pageOf<LibrariesPage>(window, PreferencePanel::Libraries);
    page.actionPopup().setCurrentIndex(LibrariesPage::Listed);
    // The result tells whether something was added. The first call adds the two open libraries,
    // and the second finds both in the list and adds none, so the size stays 2.
    EXPECT_TRUE(page.addOpenLibraries());
    EXPECT_FALSE(page.addOpenLibraries()) << "each is listed once";
    EXPECT_EQ(page.libraries().size(), 2);
    EXPECT_TRUE(window.isEdited(PreferencePanel::Libraries));
    window.doSavePreferences();

    // No file is passed, so the two libraries that open can come from nowhere but the stored list.
    launch();
    EXPECT_EQ(documents().libraryDocuments().size(), 2u);
}

// Switching the box on asks for a folder, and the box stays on only if one is chosen. Once saved,
// a PDF that appears in the folder must become a record in the open library.
TEST_F(WatchingPreferences, TheFolderIsChosenWhenWatchingIsSwitchedOnAndImportsWhatArrives)
{
    ILibraryWindow& library = launchWithLibrary();
    PreferencesController& window = open(PreferencePanel::PdfHandling);
    auto& page = pageOf<PdfHandlingPage>(window, PreferencePanel::PdfHandling);
    // No answer has been set up for the file panel, which counts as cancelled, so the box goes
    // back to clear.
    page.autoImportBox().click();
    EXPECT_FALSE(page.autoImportBox().isChecked()) << "no folder was chosen";

    const CPath watched = folder / "Watched";
    std::filesystem::create_directories(watched.native());
    filePanels.answer(watched);
    page.autoImportBox().click();
    EXPECT_TRUE(page.autoImportBox().isChecked());
    window.doSavePreferences();
    EXPECT_TRUE(bPdfAutoImportEnabled);
    EXPECT_EQ(strPdfAutoImportFolder.qstring(), watched.qstring());

    // Written after Save, so the file is one that arrives while the folder is being watched. The
    // wait ends as soon as the record is there; 20 seconds is its upper limit and not a delay.
    folder.write("Watched/paper.pdf", TestPdf{.pages = {"A paper"}}.bytes());
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.getUserDatabase()->GetRecordCount() == 1; }, 20'000));
}

TEST_F(Preferences, WatchingWithoutAFolderIsRefused)
{
    launch();
    // Set directly in the preference, because the page's own box doesn't stay on without a folder,
    // and this state couldn't be reached by clicking it.
    bPdfAutoImportEnabled = true;
    PreferencesController& window = open(PreferencePanel::PdfHandling);
    auto& page = pageOf<PdfHandlingPage>(window, PreferencePanel::PdfHandling);
    // Marks the panel as edited without touching a control, so that Save takes it in and comes to
    // the check for a folder.
    emit page.edited();
    window.doSavePreferences();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"PDFs can't be imported")));
    EXPECT_TRUE(window.isEdited(PreferencePanel::PdfHandling));
}

TEST_F(Preferences, FontsAreShownByTheFamiliesThatWindowsUse)
{
    launch();
    // Stores names that aren't families. The first is a PostScript name, which the page shows as
    // the family that the system uses for it. The second matches nothing and falls back to the
    // application's family, while its stored size, 11, is kept.
    PreferenceDomain::application().setValues({{"prefFontsLibraryFont", "ArialMT"},
                                               {"prefFontsLibraryFontSize", "13"},
                                               {"prefFontsDisplayFont", "No Such Font Anywhere"},
                                               {"prefFontsDisplayFontSize", "11"}});
    PreferencesController& window = open(PreferencePanel::DisplayFonts);
    auto& page = pageOf<DisplayFontsPage>(window, PreferencePanel::DisplayFonts);
    EXPECT_EQ(page.shownName(DisplayFontsPage::Library), "Liberation Sans");
    EXPECT_EQ(page.shownName(DisplayFontsPage::Display), QApplication::font().family());
    EXPECT_EQ(page.shownSize(DisplayFontsPage::Display), "11");
    EXPECT_FALSE(window.isEdited(PreferencePanel::DisplayFonts)) << "loading never marks a panel";
    EXPECT_EQ(libraryListFont().family(), "Liberation Sans");
    // The part after the hyphen names a style, so it is left out when the family is looked up.
    EXPECT_EQ(InstalledFontFamily("TimesNewRomanPS-BoldMT"), "Liberation Serif");
}

// The font of the field labels is stored with its face, and that of the library list by its family
// alone. The test chooses a styled font for both and compares what becomes of the style.
TEST_F(Preferences, TheFieldLabelsKeepTheFaceChosenAndTheOtherFontsTheFamily)
{
    launch();
    EXPECT_EQ(fieldHeaderFont().weight(), QFont::Bold) << "the labels are bold at first";
    PreferenceDomain::application().setValues(
        {{"prefFontsFieldsFont", "Sans Serif"}, {"prefFontsFieldsFontSize", "10"}});
    PreferencesController& window = open(PreferencePanel::DisplayFonts);
    auto& page = pageOf<DisplayFontsPage>(window, PreferencePanel::DisplayFonts);
    // The chooser opens on the bold face shown, also of the system's alias Sans Serif, which lists none.
    OnNextDialog<QFontDialog>([](QFontDialog& dialog) { dialog.accept(); });
    // The buttons stand in the order of the page's font numbers, so the number serves as the
    // index. The chooser is accepted unchanged, and the face that it opened on, bold, must come
    // out in the shown name.
    page.findChildren<QPushButton*>()[DisplayFontsPage::Fields]->click();
    EXPECT_THAT(page.shownName(DisplayFontsPage::Fields).toStdString(), HasSubstr(" Bold"));
    window.doSavePreferences();
    EXPECT_EQ(fieldHeaderFont().weight(), QFont::Bold);

    // Both fonts have a style, Italic and Bold. The labels show "Liberation Serif Italic", while
    // the list shows "Liberation Sans" and later has normal weight.
    page.chooseFont(DisplayFontsPage::Fields, QFontDatabase::font("Liberation Serif", "Italic", 13));
    page.chooseFont(DisplayFontsPage::Library, QFontDatabase::font("Liberation Sans", "Bold", 11));
    EXPECT_EQ(page.shownName(DisplayFontsPage::Fields), "Liberation Serif Italic");
    EXPECT_EQ(page.shownName(DisplayFontsPage::Library), "Liberation Sans");
    window.doSavePreferences();

    const QFont labels = fieldHeaderFont();
    EXPECT_EQ(labels.family(), "Liberation Serif");
    // The labels are bold when no face is named. Italic names one, and its weight is normal, so
    // the default bold must not be added to it.
    EXPECT_EQ(labels.weight(), QFont::Normal);
    EXPECT_TRUE(labels.italic());
    EXPECT_EQ(labels.pointSize(), 13);
    EXPECT_EQ(libraryListFont().family(), "Liberation Sans");
    EXPECT_EQ(libraryListFont().weight(), QFont::Normal);
    button(window, "&Close").click();
    open(PreferencePanel::DisplayFonts);
    EXPECT_EQ(page.shownName(DisplayFontsPage::Fields), "Liberation Serif Italic") << "as stored";
    EXPECT_FALSE(window.isEdited(PreferencePanel::DisplayFonts));

    // A name of a family alone, as earlier versions stored, keeps the labels bold.
    PreferenceDomain::application().setValues({{"prefFontsFieldsFont", "Liberation Serif"}});
    EXPECT_EQ(fieldHeaderFont().weight(), QFont::Bold);
    EXPECT_FALSE(fieldHeaderFont().italic());
}

// Large examples make labels and rows grow. The test checks that the page still fits the width of
// its view, that the buttons haven't been pushed out of it, and that no example is cut off.
TEST_F(Preferences, ALargeFontShowsItsExampleWholeAndKeepsTheChooseButtonsInView)
{
    launch();
    PreferencesController& window = open(PreferencePanel::DisplayFonts);
    auto& page = pageOf<DisplayFontsPage>(window, PreferencePanel::DisplayFonts);
    // First 72 and then 40, so the page has to shrink again after growing. The sizes checked at
    // the end are 40 for the library and 36 for the display font.
    for (const int points : {72, 40})
        page.chooseFont(DisplayFontsPage::Library, QFont("Liberation Serif", points));
    page.chooseFont(DisplayFontsPage::Display, QFont("Nimbus Sans Narrow", 36));
    // The layout follows the new fonts when events are handled, so the geometry can't be measured
    // before that.
    settle();

    const QWidget& view = *page.parentWidget();
    EXPECT_LE(page.width(), view.width()) << "the panel doesn't grow beyond its view";
    for (const QPushButton* choose : page.findChildren<QPushButton*>()) {
        // Moves the button's rectangle into the coordinates of the view, where contains() can
        // compare it with what is visible.
        const QRect shown(choose->mapTo(&view, QPoint()), choose->size());
        EXPECT_TRUE(view.rect().contains(shown)) << "a Choose Font button is out of view";
    }
    for (const QLabel* example : page.findChildren<QLabel*>()) {
        // The examples are recognised by the point size in their text, here "40" or "36"; labels
        // with neither are passed over.
        if (!example->text().contains(page.shownSize(DisplayFontsPage::Library)) &&
            !example->text().contains(page.shownSize(DisplayFontsPage::Display)))
            continue;
        // Compares the height the label has with the one its text needs at the present width. The
        // check after it also asks for at least one full line of the label's font.
        EXPECT_GE(example->height(), example->heightForWidth(example->width()))
            << example->text().toStdString() << " is cut short";
        EXPECT_GE(example->height(), QFontMetrics(example->font()).height());
    }
}

// The two buttons must react to each key and not wait until the cell's edit is finished, as a user
// may press Apply to All with the cell still open.
TEST_F(Preferences, ApplyToAllAndRestoreDefaultsFollowALabelAsItIsTyped)
{
    launch();
    PreferencesController& window = open(PreferencePanel::ReferenceTypes);
    pageOf<ReferenceTypesPage>(window, PreferencePanel::ReferenceTypes)
        .showRefEditor([&](RefTypeEditorController& editor) {
            editor.showType(RefType::Book);
            editor.onQuillmarkDefaultsButton(); // Whatever tests before left in the engine.
            QTableWidget& table = editor.table();
            table.setCurrentCell(1, 1);
            EXPECT_FALSE(editor.applyToAllButton().isEnabled());
            EXPECT_FALSE(editor.defaultsButton().isEnabled());
            const QString before = table.item(1, 1)->text();
            // Opens the cell for editing and returns its field. Qt deletes a finished cell editor
            // later, so the old one may still be among the children; it is passed as ended and
            // skipped. Called with nullptr, the first field found is taken.
            const auto edit = [&table](const QLineEdit* ended) {
                table.editItem(table.item(1, 1));
                for (QLineEdit* field : table.viewport()->findChildren<QLineEdit*>()) {
                    if (field != ended)
                        return field;
                }
                // The cast gives this return the same type as the one in the loop, which a lambda
                // without a declared return type needs.
                return static_cast<QLineEdit*>(nullptr);
            };
            QLineEdit* field = edit(nullptr);
            ASSERT_TRUE(field);
            QTest::keyClicks(field, "s");
            EXPECT_TRUE(editor.applyToAllButton().isEnabled()) << "before the edit ends";
            EXPECT_TRUE(editor.defaultsButton().isEnabled());
            // Escape ends the edit without taking the text over, so the label is back at its
            // default and there is nothing for Restore Defaults to do.
            QTest::keyClick(field, Qt::Key_Escape);
            EXPECT_EQ(table.item(1, 1)->text(), before) << "Escape drops what was typed";
            EXPECT_FALSE(editor.defaultsButton().isEnabled());

            field = edit(field);
            ASSERT_TRUE(field);
            QTest::keyClicks(field, "s");
            const QString typed = field->text();
            // Clicked while the field is still open: the text typed so far has to be applied.
            // Thesis, shown next, has the same generic field in row 1, so the text must appear in
            // the same cell.
            editor.applyToAllButton().click();
            editor.showType(RefType::Thesis);
            EXPECT_EQ(table.item(1, 1)->text(), typed);
            QMetaObject::invokeMethod(&editor, &QDialog::reject, Qt::QueuedConnection);
        });
}

// Checks each panel twice: that the help book has a page and a section for its topic, and that F1
// from inside the panel opens the help window there.
TEST_F(Preferences, EveryPanelHasAHelpTopicThatF1Opens)
{
    launch();
    const HelpBook book(Platform::Folders::resources() + "/Help");
    PreferencesController& window = open();
    for (const PanelRow& row : kPreferencePanels) {
        EXPECT_EQ(book.pageFor(row.helpTopic), "preferences.md") << row.helpTopic;
        EXPECT_EQ(book.sectionFor(row.helpTopic), qLocalString(row.title)) << row.helpTopic;
        window.showPreferences(static_cast<int>(row.panel));
        // The key goes to a control of the page and not to the window, so it has to travel up from
        // where the user would be working.
        QWidget* control = window.page(row.panel)->findChildren<QWidget*>().front();
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        const auto windows = QApplication::topLevelWidgets();
        // The help window is a top-level widget, and a hidden one doesn't count. The list is
        // fetched again for each panel, so the search looks at the windows of that moment.
        const auto found = std::ranges::find_if(
            windows, [](QWidget* shown) { return qobject_cast<HelpWindow*>(shown) && shown->isVisible(); });
        ASSERT_NE(found, windows.end()) << row.helpTopic;
        const QWidget* help = *found;
        const auto& browser = *help->findChild<QTextBrowser*>();
        EXPECT_TRUE(browser.toPlainText().startsWith("Preferences")) << row.helpTopic;
        // Walks through the document's blocks to the second-level heading with the panel's title.
        // The title alone could also occur in the text, so the level is compared too. At the end
        // of the document next() gives an invalid block, which ends the loop.
        QTextBlock heading = browser.document()->begin();
        while (heading.isValid() &&
               (heading.blockFormat().headingLevel() != 2 || heading.text() != qLocalString(row.title)))
            heading = heading.next();
        ASSERT_TRUE(heading.isValid()) << row.helpTopic;
        // cursorRect is measured from the top of the visible part. With a viewport 400 pixels
        // high, a top from 0 to 399 means that the heading is in view, so the browser really went
        // to the section.
        const int top = browser.cursorRect(QTextCursor(heading)).top();
        EXPECT_TRUE(top >= 0 && top < browser.viewport()->height()) << row.helpTopic << " at " << top;
    }
}

// The link must work by mouse as well, so it is clicked where a user would click it and not
// triggered from code.
TEST_F(Preferences, TheSyncPanelsLearnMoreOpensItsHelp)
{
    launch();
    PreferencesController& window = open();
    window.showPreferences(static_cast<int>(PreferencePanel::OnlineAccount));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A link, drawn and followed as one.
    auto* learnMore = window.page(PreferencePanel::OnlineAccount)->findChild<QLabel*>("learnMore");
    ASSERT_TRUE(learnMore);
    EXPECT_EQ(learnMore->textFormat(), Qt::RichText);
    EXPECT_TRUE(learnMore->text().startsWith("<a href="));
    // The click lands in the middle of the label, so the link's text has to reach that far for it
    // to be followed.
    QTest::mouseClick(learnMore, Qt::LeftButton, {}, learnMore->rect().center());
    const auto windows = QApplication::topLevelWidgets();
    const auto found = std::ranges::find_if(
        windows, [](QWidget* shown) { return qobject_cast<HelpWindow*>(shown) && shown->isVisible(); });
    ASSERT_NE(found, windows.end());
    EXPECT_TRUE((*found)->findChild<QTextBrowser*>()->toPlainText().contains(qLocalString("Sync")));
}

// Tab has to skip what belongs to the window and enter the page, whichever panel is shown.
TEST_F(Preferences, TabGoesFromTheListOfPanelsToTheShownPanelsFirstControl)
{
    launch();
    PreferencesController& window = open();
    auto& panels = *window.findChild<QListWidget*>();
    for (const PanelRow& row : kPreferencePanels) {
        window.showPreferences(static_cast<int>(row.panel));
        panels.setFocus();
        QTest::keyClick(&panels, Qt::Key_Tab);
        const QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << row.helpTopic;
        // isAncestorOf is false for the page itself, so the focus must be on a control inside it.
        EXPECT_TRUE(window.page(row.panel)->isAncestorOf(focused))
            << row.helpTopic << ": " << focused->metaObject()->className();
    }
}

// The test screen is narrower than the window would like to be, as a laptop's is at double scale, and at a
// large font the long check boxes go on in lines, pop-ups go under their labels, rows of buttons go on in a
// second line and long titles of groups are cut short, whole in their tooltips, where each made the window
// wider than the screen, 939 pixels at 22. A desktop that sets a large font by its dots to the inch also has
// the style's margins, spacings and boxes grow with them, which a font set in pixels doesn't: ctest runs the
// test again at 144 dots (desktop_preferences.AtAFontDpiOf144), where the window's own font is the large one,
// 18 pixels tall, and took 852 pixels.
TEST_F(Preferences, TheWindowFitsOnASmallScreenAndShowsEachPanelWhole)
{
    const bool fontDpi = qEnvironmentVariableIsSet("QT_FONT_DPI");
    // Zero stands for the window's own font. With the dots to the inch set from outside, that font
    // is the large one already, and the pixel sizes are left out.
    for (const int pixels : fontDpi ? std::vector{0} : std::vector{0, 16, 22}) {
        // Made before the launch, so that the windows are built with the font, and held until the
        // turn ends. With 0 it stays empty.
        std::optional<ApplicationFont> font;
        if (pixels)
            font.emplace(pixels);
        launch();
        PreferencesController& window = open();
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window.frameGeometry()))
            << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " at " << pixels;
        for (const PanelRow& row : kPreferencePanels) {
            window.showPreferences(static_cast<int>(row.panel));
            // Lets the layout run for the panel just shown; before that the sizes below could be
            // those from before the change.
            QApplication::processEvents();
            const QWidget& page = *window.page(row.panel);
            EXPECT_LE(page.width(), page.parentWidget()->width()) << row.helpTopic << " at " << pixels;
            for (const QCheckBox* box : page.findChildren<QCheckBox*>()) {
                const QString name = row.helpTopic + (": " + box->text());
                // A box whose height depends on its width can go on in lines, so what counts is
                // whether it is tall enough at its width. One that can't must have its full width.
                if (box->hasHeightForWidth())
                    EXPECT_GE(box->height(), box->heightForWidth(box->width())) << name.toStdString();
                else
                    EXPECT_GE(box->width(), box->sizeHint().width()) << name.toStdString();
            }
            // A pop-up shows its item whole, or cut short with an ellipsis and whole in its tooltip.
            for (QComboBox* popup : page.findChildren<QComboBox*>()) {
                const QString shown = ShownPopupText(*popup);
                if (!popup->isVisible() || shown == popup->currentText())
                    continue;
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                const QPoint middle = popup->rect().center();
                // The tooltip is asked for by an event of its own instead of waiting for the mouse
                // to rest, and its text can be read directly afterwards.
                QHelpEvent tip(QEvent::ToolTip, middle, popup->mapToGlobal(middle));
                QApplication::sendEvent(popup, &tip);
                EXPECT_EQ(QToolTip::text(), popup->currentText()) << row.helpTopic << " at " << pixels;
                // Takes the text away, so that the next pop-up can't pass with the tooltip of this
                // one.
                QToolTip::hideText();
            }
            for (const QGroupBox* group : page.findChildren<QGroupBox*>()) {
                const QString name = row.helpTopic + (": " + group->title());
                // A shortened title is accepted if it ends in an ellipsis and the tooltip has it
                // whole. Otherwise a new group box with the same title serves as the measure of
                // the width it needs.
                if (const auto* eliding = dynamic_cast<const ElidingGroupBox*>(group);
                    eliding && eliding->shownTitle() != group->title()) {
                    EXPECT_TRUE(eliding->shownTitle().endsWith(QChar(0x2026))) << name.toStdString();
                    EXPECT_EQ(group->toolTip(), group->title()) << name.toStdString();
                } else {
                    EXPECT_GE(group->width(), QGroupBox(group->title()).minimumSizeHint().width())
                        << name.toStdString() << " at " << pixels;
                }
            }
        }
        // Each turn launches the application again, so this one is ended before its font goes.
        end();
    }
}

// Unticks one field and ticks another, then reads the specification from the engine's service, to
// show that the rows of the list map to the right fields.
TEST_F(Preferences, DuplicatesCompareTheTickedFieldsAsChosen)
{
    launch();
    PreferencesController& window = open(PreferencePanel::Duplicates);
    auto& page = pageOf<DuplicatesPage>(window, PreferencePanel::Duplicates);
    QListWidget& fields = page.fieldsList();
    ASSERT_EQ(fields.count(), std::ssize(GetFieldList("Find Duplicates Fields")));
    // Finds the row by the field's number kept in the item's data, so the test depends on neither
    // the names shown nor their order. It gives null for a field that isn't listed.
    const auto rowOf = [&](Field field) {
        for (int row = 0; row < fields.count(); ++row) {
            if (fields.item(row)->data(Qt::UserRole).toInt() == static_cast<int>(field))
                return fields.item(row);
        }
        return static_cast<QListWidgetItem*>(nullptr);
    };
    EXPECT_EQ(rowOf(Field::Year)->checkState(), Qt::Checked);
    rowOf(Field::Year)->setCheckState(Qt::Unchecked);
    rowOf(Field::Doi)->setCheckState(Qt::Checked);
    EXPECT_TRUE(window.isEdited(PreferencePanel::Duplicates));
    page.exactButton().click();
    window.doSavePreferences();

    // Without Year and with Doi the fields are Author, Title, Doi and ReferenceType. The exact
    // button turns off the ignoring of spaces and punctuation, so that flag is false.
    Quillmark::FindDuplicatesSpec spec;
    ASSERT_EQ(GetPrefsService()->GetFindDuplicates(spec), Status::Ok);
    EXPECT_FALSE(spec.ignoreSpacingAndPunctuation);
    EXPECT_THAT(spec.fields, ElementsAre(Field::Author, Field::Title, Field::Doi, Field::ReferenceType));
}

// Cancelling the dialog of the custom scheme has two outcomes. With no custom scheme yet, the
// choice goes back to the row before; with one, the custom row stays chosen.
TEST_F(Preferences, CancellingTheCustomSchemeWithoutOneReturnsToTheRowBefore)
{
    launch();
    PreferencesController& window = open(PreferencePanel::PdfHandling);
    auto& page = pageOf<PdfHandlingPage>(window, PreferencePanel::PdfHandling);
    // Sets up the answer to the next dialog, so it must be called before each choice of the custom
    // row. Accepting takes the last item of the first pop-up, which makes the scheme's text
    // something other than empty.
    const auto answer = [](bool accept) {
        OnNextDialog([accept](QDialog& dialog) {
            if (!accept)
                return dialog.reject();
            QComboBox& first = *dialog.findChild<QComboBox*>();
            first.setCurrentIndex(first.count() - 1);
            dialog.accept();
        });
    };
    page.chooseScheme(2);
    answer(false);
    page.chooseScheme(PdfHandlingPage::kCustomScheme);
    EXPECT_EQ(page.scheme(), 2);

    answer(true);
    page.chooseScheme(PdfHandlingPage::kCustomScheme);
    EXPECT_EQ(page.scheme(), PdfHandlingPage::kCustomScheme);
    const QString custom = page.customText();
    EXPECT_FALSE(custom.isEmpty());
    // The same cancel as at first, but now a custom scheme exists from the accepted dialog, so the
    // row may keep it.
    answer(false);
    page.chooseScheme(PdfHandlingPage::kCustomScheme);
    EXPECT_EQ(page.scheme(), PdfHandlingPage::kCustomScheme) << "a scheme that exists stays";
    window.doSavePreferences();
    EXPECT_EQ(nPdfAutoRenameOption, PdfHandlingPage::kCustomScheme);
    EXPECT_FALSE(strPdfAutoRenameCustomOption.value().empty());

    // Stored from outside the page and then loaded by showing the panel again. 9 lies beyond the
    // last row, so the page falls back to 0.
    nPdfAutoRenameOption = 9;
    window.showPreferences(static_cast<int>(PreferencePanel::PdfHandling));
    EXPECT_EQ(page.scheme(), 0) << "an unknown scheme shows as the first";
}

// An arrow key moves the focus and the choice together, so a cancelled dialog has to take back
// both. If the choice alone went back, the next arrow would start from the wrong row.
TEST_F(Preferences, CancellingTheCustomSchemeReachedByTheArrowsGivesTheKeyboardBackToTheRowBefore)
{
    launch();
    PreferencesController& window = open(PreferencePanel::PdfHandling);
    auto& page = pageOf<PdfHandlingPage>(window, PreferencePanel::PdfHandling);
    const QList<QRadioButton*> rows = page.findChildren<QRadioButton*>();
    ASSERT_EQ(rows.size(), PdfHandlingPage::kCustomScheme + 1);
    rows[PdfHandlingPage::kCustomScheme - 1]->click();
    rows[PdfHandlingPage::kCustomScheme - 1]->setFocus(Qt::TabFocusReason);
    // Stays in force to the end of the test, so a dialog that opened a second time while events
    // settle would also be cancelled and wouldn't block.
    const OnEachDialog<QDialog> cancel([](QDialog& dialog) { dialog.reject(); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    settle();
    EXPECT_EQ(page.scheme(), PdfHandlingPage::kCustomScheme - 1);
    // Asks the window for its focus widget and not the application, so the check doesn't depend on
    // which window is active after the dialog has closed.
    EXPECT_EQ(window.focusWidget(), rows[PdfHandlingPage::kCustomScheme - 1]);
}

// The rows act as one stop for Tab, which must be the chosen row even if the keyboard was on
// another one when the window closed. The arrows then count from the row with the focus, chosen or
// not.
TEST_F(Preferences, TabLandsOnTheChosenSchemeAndTheArrowsChooseFromAnyRow)
{
    launch();
    nPdfAutoRenameOption = 2;
    PreferencesController& window = open(PreferencePanel::PdfHandling);
    auto& page = pageOf<PdfHandlingPage>(window, PreferencePanel::PdfHandling);
    const QList<QRadioButton*> rows = page.findChildren<QRadioButton*>();
    ASSERT_EQ(rows.size(), PdfHandlingPage::kCustomScheme + 1);
    // Where the keyboard was when the window last closed.
    rows[PdfHandlingPage::kCustomScheme]->setFocus(Qt::TabFocusReason);
    // Closed with the focus on the custom row while scheme 2 is chosen, which is the state that
    // could mislead Tab after reopening.
    window.close();
    window.showPreferences(static_cast<int>(PreferencePanel::PdfHandling));
    settle();

    // Goes back along the focus chain from the first row to the nearest visible widget that takes
    // Tab. From there a single Tab should enter the rows, without the test having to know which
    // control comes before them.
    QWidget* before = rows[0]->previousInFocusChain();
    while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
        before = before->previousInFocusChain();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows[2]);
    // From the chosen row 2 the arrow leads to 3, and the focus goes along with the choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(page.scheme(), 3);
    EXPECT_EQ(QApplication::focusWidget(), rows[3]);

    // Row 0 gets the focus while 3 is still chosen. Down must lead to 1, the neighbour of the
    // focus, and not to 4, the neighbour of the choice.
    rows[0]->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_EQ(page.scheme(), 1) << "from a row that isn't chosen";
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
    QTest::keyClick(rows[1], Qt::Key_Up);
    EXPECT_EQ(page.scheme(), 0);
    EXPECT_TRUE(window.isEdited(PreferencePanel::PdfHandling));
}

// Opens each panel in turn, because hidden pages may use the same letters: a clash matters between
// controls that are on show together.
TEST_F(Preferences, EveryControlAndColumnHasAKeyThatNoOtherControlOfItsPanelShares)
{
    launch();
    for (const PanelRow& row : kPreferencePanels) {
        PreferencesController& window = open(row.panel);
        EXPECT_THAT(SharedMnemonics(window), IsEmpty()) << row.title;
        EXPECT_THAT(ControlsWithoutKeys(window), IsEmpty()) << row.title;
    }
    PreferencesController& window = open(PreferencePanel::DisplayFields);
    std::vector<std::string> keyless;
    // An ampersand in the label marks the key, so a visible button without one can't be reached by
    // Alt and a letter. The labels are gathered so that a failure names them.
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        if (button->isVisible() && !button->text().contains('&'))
            keyless.push_back(button->text().toStdString());
    EXPECT_THAT(keyless, IsEmpty());

    auto& page = pageOf<DisplayFieldsPage>(window, PreferencePanel::DisplayFields);
    // The columns are counted from 1 on the keyboard and from 0 in the code, so Alt+3 reaches
    // index 2. The last of the ten has no digit of its own left and takes 0.
    QTest::keyClick(&window, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), &page.fieldPopup(2));
    QTest::keyClick(&window, Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), &page.fieldPopup(ColumnLayout::kSlots - 1));
}

// Covers the way from the chooser to the content manager, which has to look in the new folder
// after Save without a new launch.
TEST_F(Preferences, AChosenContentFolderIsUsedAtOnce)
{
    launch();
    PreferencesController& window = open(PreferencePanel::FolderLocations);
    auto& page = pageOf<FolderLocationsPage>(window, PreferencePanel::FolderLocations);
    const QString styles = page.folderField(ContentKind::Style).text();
    const CPath chosen = folder / "My Connections";
    std::filesystem::create_directories(chosen.native());
    // A folder that is made at its first use opens the chooser at the nearest one above it that is there.
    page.folderField(ContentKind::Connection).setText((chosen / "Not Yet/Connections").qstring());
    filePanels.answer(chosen);
    window.findChild<QPushButton*>("chooseConnection")->click();
    // The field named a folder two levels below chosen, and neither level exists. The panel
    // therefore opened at chosen, the nearest one that does.
    const std::vector<FilePanel> panels = filePanels.takePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].folder, chosen);
    EXPECT_EQ(panels[0].title, L"Where is the Connections folder?");
    EXPECT_EQ(page.folderField(ContentKind::Connection).text(), chosen.qstring());
    // The other kinds of content have fields on the same page, and choosing one folder must leave
    // them alone.
    EXPECT_EQ(page.folderField(ContentKind::Style).text(), styles);
    EXPECT_TRUE(window.isEdited(PreferencePanel::FolderLocations));
    // Put into the folder before the save, so that the manager can find it by name as soon as the
    // new location is in force.
    folder.write("My Connections/Ours.qmz", "");
    window.doSavePreferences();
    EXPECT_EQ(strConnectionsFolder.qstring(), chosen.qstring());
    EXPECT_EQ(ContentManagerFactory::shared().files(ContentKind::Connection).pathOf("Ours"),
              chosen / "Ours.qmz");

    // A relative path has no fixed place to start from and is refused. The text is set from code,
    // so edited is emitted by hand to mark the panel as typing would.
    page.folderField(ContentKind::Filter).setText("relative/Filters");
    emit page.edited();
    window.doSavePreferences();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"can't be used as a folder")));
    EXPECT_TRUE(window.isEdited(PreferencePanel::FolderLocations));
}

// A folder that doesn't exist yet is kept to be made at its first use, but not where it can't be made.
TEST_F(Preferences, AContentFolderThatCantBeMadeIsRefused)
{
    launch();
    PreferencesController& window = open(PreferencePanel::FolderLocations);
    auto& page = pageOf<FolderLocationsPage>(window, PreferencePanel::FolderLocations);
    const CPath file = folder.write("Plain", "");
    const QString stored = strStylesFolder.qstring();
    // Two places where a folder can't be made: under /proc, where the system doesn't allow it, and
    // below a plain file, which can't hold folders. In both cases the stored folder has to stay
    // the same.
    for (const QString& path : {QString("/proc/nope/Styles"), (file / "Styles").qstring()}) {
        SCOPED_TRACE(path.toStdString());
        page.folderField(ContentKind::Style).setText(path);
        emit page.edited();
        window.doSavePreferences();
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"can't be made")));
        EXPECT_EQ(strStylesFolder.qstring(), stored);
        EXPECT_TRUE(window.isEdited(PreferencePanel::FolderLocations));
    }

    // Neither Later nor Styles exists, but both could be made in the test's folder, so the path is
    // accepted and stored as it is.
    const CPath later = folder / "Later/Styles";
    page.folderField(ContentKind::Style).setText(later.qstring());
    emit page.edited();
    window.doSavePreferences();
    EXPECT_EQ(strStylesFolder.qstring(), later.qstring());
    EXPECT_FALSE(window.isEdited(PreferencePanel::FolderLocations));
    // Lists what is in the folder after the saves. If the check had tried the path by making it
    // and left it there, Later would appear next to Plain.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().native()))
        left.push_back(entry.path().filename().string());
    EXPECT_THAT(left, ElementsAre("Plain")) << "the check leaves nothing behind";
}

// The columns can also be changed in the reference list while the window is open. The panel
// follows such a change as long as it has no edits of its own to lose.
TEST_F(Preferences, ColumnsChangedInTheListShowInThePanelUnlessItHoldsEdits)
{
    launch();
    PreferencesController& window = open(PreferencePanel::DisplayFields);
    auto& page = pageOf<DisplayFieldsPage>(window, PreferencePanel::DisplayFields);
    ColumnLayout layout = ColumnLayout::stored();
    layout.toggle(Field::Year, "Year", -1); // As the list header's menu does.
    layout.store();
    // With Year gone the columns after it move up by one, so Title, which is in slot 4 by default,
    // shows in slot 3.
    EXPECT_EQ(SelectedField(page.fieldPopup(3)), Field::Title);

    // From here the panel holds an edit. The layout stored next puts Year back, and the page must
    // keep showing Pages in slot 0 instead of loading it.
    page.chooseField(0, Field::Pages);
    layout.toggle(Field::Year, "Year", 0);
    layout.store();
    EXPECT_EQ(SelectedField(page.fieldPopup(0)), Field::Pages);
    EXPECT_TRUE(window.isEdited(PreferencePanel::DisplayFields));
}

// Saves the two panels in turn. The second is refused once as a whole, to show that a value that
// is in order isn't stored while another on the same panel is at fault.
TEST_F(Preferences, FindFullTextAndOpenURLPanelsStoreTheirSettingsAndRefuseABlankGateway)
{
    launch();
    PreferencesController& window = open(PreferencePanel::FindFullText);
    auto& fullText = pageOf<FindFullTextPage>(window, PreferencePanel::FindFullText);
    EXPECT_TRUE(fullText.source(2).isChecked()) << "PubMed, as the defaults have it";
    fullText.source(2).click();
    // Typed into the field on the Find Full Text panel. The DOI source wasn't touched and has to
    // keep its default.
    QTest::keyClicks(&fullText.resolverField(), "https://resolver.example/sfx");
    window.doSavePreferences();
    EXPECT_FALSE(bFindFullTextUsePubMed);
    EXPECT_TRUE(bFindFullTextUseDOI);
    EXPECT_EQ(strOpenURLPath.value(), L"https://resolver.example/sfx");

    window.showPreferences(static_cast<int>(PreferencePanel::OpenUrl));
    auto& openURL = pageOf<OpenURLPage>(window, PreferencePanel::OpenUrl);
    // Turning the log off also disables the field and the button that choose its file. The change
    // stays on the page until a save succeeds.
    openURL.logBox().click();
    EXPECT_FALSE(openURL.logField().isEnabled());
    EXPECT_FALSE(openURL.chooseLogButton().isEnabled());
    // Three spaces count as blank, so the panel is refused. The box for the log is already clear
    // by then, but bUseLogFile is still true, so nothing of the panel was stored.
    openURL.baseField().setText("   ");
    window.doSavePreferences();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"cannot be blank")));
    EXPECT_TRUE(bUseLogFile) << "nothing stored";
    EXPECT_TRUE(window.isEdited(PreferencePanel::OpenUrl));

    // The leading spaces are in the way of neither the check nor the storing: the address is kept
    // exactly as typed, and the log setting is now saved with it.
    openURL.baseField().setText("  https://gateway.example/links");
    window.doSavePreferences();
    EXPECT_FALSE(bUseLogFile);
    EXPECT_EQ(strLinksGatewayBaseUrl.value(), L"  https://gateway.example/links") << "stored as typed";
}
