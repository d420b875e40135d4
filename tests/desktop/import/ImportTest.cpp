/*
 * Runs imports through the whole desktop application and checks what reaches the libraries: by the
 * file panel, by opening a file, through the watched folder, and by message for a single link. The
 * fixture swaps in an import feature with short periods, queues the panel's answer before the
 * command runs, and switches the watched folder on through the preferences. The tests then read
 * the window's current list, the database's count and the alerts raised since they were last
 * taken. Lookups of DOIs go to small providers that the tests register, and the last test checks
 * the matching of DOIs without launching anything.
 */
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/import/ImportFeature.h"
#include "desktop/import/QMImportExportController.h"
#include "desktop/import/pdf/CDoiFieldHelper.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/features/IDoiLookup.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ImportMessages.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/web/HostileWeb.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Quillmark;
using namespace std::chrono_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;
using testing::UnorderedElementsAre;

namespace {

// The records differ in their titles alone, so a title is enough to make one new or a duplicate.
// Each ends with its own ER line, so the texts can be joined.
std::string risOf(std::initializer_list<const char*> titles)
{
    std::string text;
    for (const char* title : titles)
        text.append("TY  - JOUR\nAU  - Li, Bo\nTI  - ").append(title).append("\nER  - \n");
    return text;
}

// A PDF of one page. Tests that need a DOI put it in the text, as in "doi:10.1000/abc", which is
// where the import finds it.
std::string pdfWith(const std::string& text = "A paper")
{
    return TestPdf{.pages = {text}}.bytes();
}

// Reads the list that the window shows now, not the library. After an import that is the group the
// import selected, which can be shorter than the database's count.
std::vector<std::string> shown(const ILibraryWindow& library, Field field = Field::Title)
{
    return TextsOf(*library.currentRecordList(), field);
}

// Dereferences what it finds unchecked, so the window has to provide ILibraryGroups.
ILibraryGroups& groupsOf(ILibraryWindow& library)
{
    return *library.providers().find<ILibraryGroups>();
}

// Knows a single DOI and answers any other with an empty string, the answer for nothing found. It
// looks at the first DOI alone and needs at least one.
class OnePaperOnline : public QObject, public IDoiLookup {
    std::string findRecord(ILibraryWindow&, std::span<const std::string> dois,
                           OVServices::IProgress*) override
    {
        return dois.front() == "10.1000/online" ? RecordXmlDocument(MakeRecord({{Field::Title, L"Found"}}))
                                                : "";
    }
};

// Never answers, and presses Cancel as soon as there is a window with that button.
class ImpatientUser : public QObject, public IDoiLookup {
    std::string findRecord(ILibraryWindow&, std::span<const std::string>,
                           OVServices::IProgress* progress) override
    {
        // Has to stay in scope during the wait below, which runs the event loop in which the
        // progress window shows and the click takes effect.
        const OnceProgressShows cancel([](QDialog& window) { window.findChild<QPushButton*>()->click(); });
        // CheckProgress turns false once the cancelling is confirmed. With no progress object the
        // condition can't come true, and the wait fails after 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([progress] { return progress && !progress->CheckProgress(); }, 20'000));
        return {};
    }
};

class ImportTest : public ApplicationTest {
protected:
    static constexpr auto kSettleTime = 60ms;

    // Takes the application's own features and replaces the import feature where it stands, so the
    // order of the list and the other features stay as they are.
    FeatureList createFeatures() override
    {
        FeatureList features = CreateFeatures();
        for (auto& feature : features) {
            if (dynamic_cast<ImportFeature*>(feature.get()))
                feature =
                    std::make_unique<ImportFeature>(CPdfAutoImportTrigger::Periods{10ms, 100ms, kSettleTime});
        }
        return features;
    }

    // Through the panel; an empty choice leaves the pop-up as it comes.
    void import(const CPath& file, const QString& option = {}, const QString& duplicates = {})
    {
        // The answer is queued first because the panel opens and closes inside the command below.
        // The lambda copies the choices, so it holds no reference to the arguments.
        filePanels.answer(file, 0, [=](const FilePanel& panel) {
            if (!option.isEmpty())
                panel.accessory->findChild<QComboBox*>("importOptions")->setCurrentText(option);
            // Set even when empty: no entry has that text, so the pop-up keeps the choice
            // remembered from the import before.
            panel.accessory->findChild<QComboBox*>("duplicates")->setCurrentText(duplicates);
        });
        // The command goes to the window of Test.qmk by name, since a test may have the duplicates
        // library open as well. That library must be open, for the pointer isn't checked. A failed
        // assertion leaves this helper but not the calling test.
        ASSERT_TRUE(run("file.import", documents().documentForFileName(folder / "Test.qmk")->window()));
    }

    // Both preferences are written before the message goes out, so whoever reads them when it
    // arrives sees the new folder. The folder need not exist yet.
    void watch(const CPath& path)
    {
        Common::Preferences::bPdfAutoImportEnabled = true;
        Common::Preferences::strPdfAutoImportFolder = path.qstring();
        Controller::MessageBus::application().Send(
            PreferencesChanged{.panels = {PreferencePanel::PdfHandling}});
    }

    // Waits with the event loop running, so the watching goes on meanwhile, and returns as soon as
    // the file is there.
    static bool appears(const CPath& file)
    {
        return QTest::qWaitFor([&] { return file.exists(); });
    }
    // For showing that nothing happens.
    static void letSomeRoundsPass() { QTest::qWait(350); }
};

} // namespace

// A favourite filter's long name leaves the panel's pop-up of what to import as, and so the panel, as wide as
// the other choices need, where the pop-up grew as wide as the name and the panel with it, past the screen.
TEST_F(ImportTest, ALongNameOfAFilterLeavesThePanelAsWideAsTheOtherChoicesNeed)
{
    launch();
    ContentFiles& filters = ContentManagerFactory::shared().files(ContentKind::Filter);
    const QString name = "RIS as the Online Catalogue of the International Society for the Study of "
                         "Rehabilitation after Hip Fracture Exports It";
    const CPath ours = Common::Preferences::strFiltersFolder.value();
    std::filesystem::create_directories(ours.native());
    ASSERT_TRUE(CFileUtils::copy(filters.pathOf("RIS"), ours / (name + ".qmf"), true));
    // The new file was copied in behind the back of the filters' list, which is told of it before
    // the name becomes a favourite.
    filters.filesDidChange();
    filters.addToFavorites(name);
    const QMImportExportController accessory;
    const auto* options = accessory.findChild<QComboBox*>("importOptions");
    // Without the name in the pop-up, the comparison of widths would hold for no reason.
    ASSERT_GE(options->findText(name), 0);
    EXPECT_LT(accessory.minimumSizeHint().width(), options->fontMetrics().horizontalAdvance(name));
}

// Finding full text after an import, where the user wants it, is for every import but one of PDFs.
TEST_F(ImportTest, ThePanelFindsFullTextAfterAnyImportButOfPdfs)
{
    launch();
    Common::Preferences::bFindFullTextInvokeAfterImport = true;
    const QMImportExportController accessory;
    auto* options = accessory.findChild<QComboBox*>("importOptions");
    for (const auto& [option, findsFullText] : {std::pair("PDF File or Folder", false),
                                                {"PDF Folder as a Group Set", false},
                                                {"Quillmark Library", true},
                                                {"RIS", true},
                                                {"Detect the Format", true}}) {
        options->setCurrentText(option);
        EXPECT_EQ(accessory.getImportSpec(folder.path()).findFullText, findsFullText) << option;
    }
    Common::Preferences::bFindFullTextInvokeAfterImport = false;
    // The pop-up still stands at "Detect the Format", which gave true in the loop, so the false
    // here comes from the preference alone.
    EXPECT_FALSE(accessory.getImportSpec(folder.path()).findFullText);
}

// Four shipped filters are named as formats that the engine reads itself, and the user's copy of one may read
// it otherwise: the filter picked, or picked last time, is the one that reads the file.
TEST_F(ImportTest, AFilterNamedAsAFormatIsTheOneThatImports)
{
    launch();
    // Picks as a user would. The dialog's answer is set up before the choice is made, and
    // activated is emitted by hand because setCurrentIndex doesn't emit it.
    const auto pick = [](QComboBox& options, const QString& choice, const char* filter) {
        OnNextDialog([filter](QDialog& picker) {
            auto* field = picker.findChild<QLineEdit*>();
            QTest::keyClicks(field, filter);
            QTest::keyClick(field, Qt::Key_Return);
        });
        const int index = options.findText(choice);
        options.setCurrentIndex(index);
        emit options.activated(index);
    };
    QMImportExportController accessory;
    auto* options = accessory.findChild<QComboBox*>("importOptions");
    pick(*options, "Other Filters...", "RIS");
    const ImportSpec picked = accessory.getImportSpec(folder.path());
    EXPECT_EQ(picked.importOption, ImportOption::Filter);
    EXPECT_EQ(picked.filterPath.copy_unicode_item(CPath::item_name), L"RIS.qmf");

    // A second controller, on which nothing is picked, has to come up with the filter that the
    // first one used.
    const QMImportExportController next;
    const ImportSpec again = next.getImportSpec(folder.path());
    EXPECT_EQ(again.importOption, ImportOption::Filter);
    EXPECT_EQ(again.filterPath, picked.filterPath);

    // And the format itself, once chosen, is the format the next time.
    next.findChild<QComboBox*>("importOptions")->setCurrentIndex(options->findText("RIS"));
    // Called for its effect, not its result: asking for the spec is what makes the choice the
    // remembered one, which the new controller below starts with.
    std::ignore = next.getImportSpec(folder.path());
    EXPECT_EQ(QMImportExportController().getImportSpec(folder.path()).importOption, ImportOption::Ris);
}

// The first import brings A and B. The second file holds those two and three more, so three come
// in, two are discarded and the library has five.
TEST_F(ImportTest, DiscardsOrDivertsDuplicatesAndRemembersTheChoice)
{
    ILibraryWindow& library = launchWithLibrary();
    import(folder.write("old.ris", risOf({"A", "B"})));
    import(folder.write("100%2.ris", risOf({"A", "B", "C", "D", "E"})), "RIS", "Discard Duplicates");
    EXPECT_EQ(groupsOf(library).currentGroup().kind, GroupKind::ImportedReferences);
    EXPECT_THAT(shown(library), UnorderedElementsAre("C", "D", "E"));
    // Of the three new references, just the first in the list is selected.
    EXPECT_THAT(TextsOf(*library.GetSelectedRecordList(), Field::Title), ElementsAre(shown(library).front()));
    // One text in all since the launch: the first import, which met no duplicates, raised no
    // alert.
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"References imported into “Test.qmk”: 3\nDuplicates discarded: 2"));

    import(folder / "old.ris", {}, "Import into Duplicates Library");
    import(folder / "old.ris");
    // The second of these imports passed no choice, so its going to the duplicates library shows
    // that the choice was remembered.
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(EndsWith(L"“Test-Duplicates.qmk”: 2"), EndsWith(L"“Test-Duplicates.qmk”: 2")));
    const ILibraryWindow* other = documents().documentForFileName(folder / "Test-Duplicates.qmk");
    ASSERT_TRUE(other);
    EXPECT_THAT(shown(*other), UnorderedElementsAre("A", "B"));
    EXPECT_EQ(other->selectedCount(), 1);
    // Two imports of two records each make four: the library of duplicates isn't searched for
    // duplicates itself. Its window shows the two of the last import.
    EXPECT_EQ(other->getUserDatabase()->GetRecordCount(), 4);
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 5);
}

// Quit's key, pressed in the progress window of an import, asks what the window's Cancel asks. Once the
// import has stopped the application quits, and the library holds what it held before.
TEST_F(ImportTest, QuitFromTheProgressOfAnImportCancelsItFirst)
{
    // While this object lives, the progress window shows without delay, so the key can be pressed
    // early in the import.
    const QMProgressWindowController::ShowDelay atOnce(0ms);
    launchWithLibrary();
    std::string many;
    // So many records keep the import running until the key has been pressed and the question
    // answered.
    for (int number = 0; number < 300'000; ++number)
        many.append("TY  - JOUR\nAU  - Li, Bo\nTI  - Paper ")
            .append(std::to_string(number))
            .append("\nER  - \n");
    const CPath file = folder.write("many.ris", many);
    bool pressed = false;
    const OnceProgressShows keys(
        [&](QDialog& progress) {
            pressed = true;
            // Queued before the key is pressed, because the question opens while the key is being
            // handled.
            alerts.answer(L"Yes");
            QTest::keyClick(&progress, Qt::Key_Q, Qt::ControlModifier);
        },
        {.withKeyboard = true});
    import(file);
    EXPECT_TRUE(pressed);
    // The quitting comes after the import has stopped, so the closing of the library is waited
    // for, not expected at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return documents().libraryDocuments().empty(); }, 10'000));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(L"Are you sure you want to cancel")));
    end();

    launch({folder / "Test.qmk"});
    // Read after a new launch, so it is the stored library that is empty, not just the one that
    // was in memory.
    EXPECT_EQ(documents().frontDocument()->getUserDatabase()->GetRecordCount(), 0);
}

// The file holds the same record twice. The first goes into Test.qmk, the second is a duplicate of
// it and goes into Test-Duplicates.qmk, and each library must have its own copy of the PDF.
TEST_F(ImportTest, LinkedFilesAreCopiedIntoTheLibraryThatGetsTheReference)
{
    ILibraryWindow& library = launchWithLibrary();
    const std::string record =
        "TY  - JOUR\nTI  - A\nL1  - " + folder.write("a.pdf", pdfWith()).utf8() + "\nER  -\n";
    import(folder.write("twice.ris", record + record), {}, "Import into Duplicates Library");
    alerts.takeTexts();
    for (const ILibraryWindow* holder :
         {&library, documents().documentForFileName(folder / "Test-Duplicates.qmk")}) {
        const std::string link = shown(*holder, Field::FileAttachments).at(0);
        EXPECT_TRUE(
            CPath(holder->getUserDatabase()->GetDataFolder() + "/PDF" + link.substr(link.find("//") + 1))
                .exists());
    }
}

TEST_F(ImportTest, XmlWhoseFilesStayedBehindShowsMissingLinksAlsoWhenDetected)
{
    ILibraryWindow& library = launchWithLibrary();
    // The link names a file inside a library's data folder, but the XML comes without it, so the
    // import selects the group of missing links rather than that of imported references.
    const QMRecord record =
        MakeRecord({{Field::Title, L"A"}, {Field::FileAttachments, L"attached-doc://1/a.pdf"}});
    import(folder.write("export.xml", RecordXmlDocument(record)), "Detect the Format");
    EXPECT_EQ(groupsOf(library).currentGroup().kind, GroupKind::MissingLinks);
    EXPECT_THAT(shown(library), ElementsAre("A"));
}

TEST_F(ImportTest, AnOpenedFileIsImportedAndOneOfUnknownFormatAsksForAFilter)
{
    ILibraryWindow& library = launchWithLibrary();
    // Opening a file that isn't a library returns the window of the library that took the
    // references.
    EXPECT_EQ(documents().openDocumentWithContentsOfFile(folder.write("a.ris", risOf({"A"}))), &library);
    EXPECT_THAT(shown(library), ElementsAre("A"));

    QString prompt;
    // Set up before the file is opened, since the picker runs inside that call. The texts of its
    // labels are gathered here, while it still exists.
    OnNextDialog([&prompt](QDialog& picker) {
        for (const QLabel* label : picker.findChildren<QLabel*>())
            prompt += label->text();
        auto* field = picker.findChild<QLineEdit*>();
        QTest::keyClicks(field, "MARC 21");
        QTest::keyClick(field, Qt::Key_Return);
    });
    documents().openDocumentWithContentsOfFile(folder.write("b.txt", "245 10 $aB\n"));
    // The picker says why it asks, and what a file that it would have known looks like.
    EXPECT_THAT(prompt.toStdString(), AllOf(HasSubstr("format of “b.txt”"), HasSubstr("“TY  - JOUR”")));
    EXPECT_THAT(shown(library), ElementsAre("B"));
    EXPECT_EQ(Common::Preferences::strLastFilter.value(), L"MARC 21");
}

TEST_F(ImportTest, TellsWhyNothingCameIn)
{
    const auto database = launchWithLibrary().getUserDatabase();
    // The name holds "%2", which QString::arg would take for a placeholder if the name were put
    // into the message before the other arguments. Writing the file also makes the folder that the
    // last two cases import.
    const CPath text = folder.write("Notes/50%2.txt", "Nothing here");
    // A download that a server's error page took the place of, under the name it was given.
    const CPath page = folder.write("Downloads/paper.pdf", "<html><body>Access denied</body></html>");
    // Each case pairs a path with an option that can't read it, and part of the reason that the
    // user must be given.
    for (const auto& [path, option, reason] :
         {std::tuple(text, "RIS", L"“50%2.txt” could not be imported.\n\nNo references"),
          {text, "PDF File or Folder", L"not a PDF"},
          {page, "PDF File or Folder", L"“paper.pdf” could not be imported.\n\nIt is not a PDF"},
          {text, "Quillmark Library", L"could not be imported"},
          {folder / "Notes", "RIS", L"Only a folder of PDF"},
          {folder / "Notes", "PDF File or Folder", L"No PDF files"}}) {
        import(path, option);
        // One alert for each failed import, no more. Taking it leaves none for the next case.
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(reason)));
    }
    EXPECT_EQ(database->GetRecordCount(), 0);
}

TEST_F(ImportTest, APdfJoinsItsReferenceOrIsLookedUpOrIsNamedAfterItsFile)
{
    ILibraryWindow& library = launchWithLibrary();
    // Registered by its address, so it has to live until the import below is done.
    OnePaperOnline online;
    Providers::application().provide<IDoiLookup>(&online);
    // "10.1000/abc.1" starts with the DOI of known.pdf but is another one, while the address with
    // ABC is the same DOI in another form and case. The PDF must join "Known" and not "Other".
    for (const auto& [title, doi] :
         {std::pair(L"Other", L"10.1000/abc.1"), {L"Known", L"https://doi.org/10.1000/ABC"}})
        StoreXML(*library.getUserDatabase(), {}, MakeRecord({{Field::Title, title}, {Field::Doi, doi}}),
                 false);
    folder.write("In/known.pdf", pdfWith("doi:10.1000/abc"));
    folder.write("In/online.pdf", pdfWith("doi:10.1000/online"));
    folder.write("In/paper.pdf", pdfWith("doi:10.1000/nowhere"));

    import(folder / "In", "PDF File or Folder");
    EXPECT_THAT(shown(library), UnorderedElementsAre("Known", "Found", "<paper.pdf>"));
    // The lookup found nothing for paper.pdf, so its reference keeps the DOI read from the text
    // and takes the file's name as its title.
    EXPECT_THAT(shown(library, Field::Doi), testing::Contains("10.1000/nowhere"));
    EXPECT_THAT(
        shown(library, Field::FileAttachments),
        UnorderedElementsAre(EndsWith("/known.pdf"), EndsWith("/online.pdf"), EndsWith("/paper.pdf")));
    // Two references were stored beforehand and two PDFs made new ones. The PDF that joined
    // "Known" added none.
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 4);
}

// A reference that holds as many files as a reference can is passed over for the next one with the DOI.
TEST_F(ImportTest, APdfJoinsTheFirstReferenceWithItsDoiThatHasRoomForIt)
{
    ILibraryWindow& library = launchWithLibrary();
    // The links are separated by carriage returns, as the field holds several files.
    std::wstring links;
    for (int i = 0; i < 45; ++i)
        links += L"file:///elsewhere/" + std::to_wstring(i) + L".pdf\r";
    const auto store = [&](const wchar_t* title, const std::wstring& files) {
        return StoreXML(
            *library.getUserDatabase(), {},
            MakeRecord(
                {{Field::Title, title}, {Field::Doi, L"10.1000/full"}, {Field::FileAttachments, files}}),
            false);
    };
    // The full reference is stored first, so the one with room is the second with this DOI.
    const RecordId full = store(L"Full", links), roomy = store(L"Roomy", L"");
    import(folder.write("paper.pdf", pdfWith("doi:10.1000/full")), "PDF File or Folder");
    EXPECT_THAT(TextOf(roomy, Field::FileAttachments), EndsWith("/paper.pdf"));
    EXPECT_THAT(TextOf(full, Field::FileAttachments), testing::Not(HasSubstr("paper.pdf")));
    // Still two: the PDF didn't get a reference of its own.
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 2);
}

TEST_F(ImportTest, APdfForAReferenceThatAnEditorShowsIsStoredBesideTheUsersEdits)
{
    ILibraryWindow& library = launchWithLibrary();
    auto& editors = *library.providers().find<IReferenceEditors>();
    // In the first round the pane shows the reference untouched, in the second it holds an unsaved
    // address.
    for (const bool userEdited : {false, true}) {
        SCOPED_TRACE(userEdited);
        // Each round has its own DOI, so that the second PDF can't join the reference of the first
        // round.
        const std::string doi = userEdited ? "10.1000/edited" : "10.1000/known";
        const RecordId id = StoreXML(
            *library.getUserDatabase(), {},
            MakeRecord({{Field::Title, L"Known"}, {Field::Doi, std::wstring(doi.begin(), doi.end())}}),
            false);
        activate(library.window());
        library.revealPane(Pane::QuickEdit);
        library.displayRecordList(ListOf({id}), ListOf({id}));
        IReferenceEditor* pane = editors.getQuickEditControllerForRecord(id);
        ASSERT_TRUE(pane);
        if (userEdited)
            ASSERT_TRUE(pane->doAttachUrl(L"https://example.org/", false));
        const CPath pdf = folder.write(userEdited ? "In/edited.pdf" : "In/known.pdf", pdfWith("doi:" + doi));

        import(pdf, "PDF File or Folder");
        QMRecord stored;
        LoadXML(id, stored);
        EXPECT_THAT(stored.GetField(Field::FileAttachments).text(),
                    EndsWith(pdf.copy_unicode_item(CPath::item_name)));
        // The pane has the new file too. Had it kept the old field, a later save from it could
        // take the file off the stored reference again.
        EXPECT_EQ(pane->record().GetField(Field::FileAttachments).text(),
                  stored.GetField(Field::FileAttachments).text());
        EXPECT_EQ(pane->record().GetField(Field::Url).text(), userEdited ? L"https://example.org/" : L"");
        // Nothing that the user didn't do is offered to be saved, and what they did stays theirs to save.
        if (userEdited)
            alerts.answer(L"Don't Save");
        EXPECT_TRUE(pane->saveIfChanged(SavePrompt::SaveOrDiscard));
        EXPECT_EQ(alerts.takeTexts().size(), userEdited ? 1u : 0u);
        // Read again after the user's edit was discarded: the PDF was stored by the import and
        // must not go with the edit.
        LoadXML(id, stored);
        EXPECT_THAT(stored.GetField(Field::FileAttachments).text(),
                    EndsWith(pdf.copy_unicode_item(CPath::item_name)));
    }
}

TEST_F(ImportTest, CancellingALookupLeavesItsPdfOutAloneOrInAFolder)
{
    const auto database = launchWithLibrary().getUserDatabase();
    ImpatientUser user;
    Providers::application().provide<IDoiLookup>(&user);
    // The PDF is written before the loop starts, so the second round finds the same file by way of
    // its folder.
    for (const CPath& path : {folder.write("In/slow.pdf", pdfWith("doi:10.1000/slow")), folder / "In"}) {
        alerts.answer(L"Yes");
        import(path, "PDF File or Folder");
        // The question about cancelling is the only alert: an import that the user stopped isn't
        // reported as a failure as well.
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"want to cancel")));
        EXPECT_EQ(database->GetRecordCount(), 0);
    }
}

TEST_F(ImportTest, AFolderBecomesAGroupSetWithoutWhatLibrariesAndLinksHold)
{
    ILibraryWindow& library = launchWithLibrary();
    // Three of these are to come in. L.Data is the data folder of the library L.qmk beside it, so
    // z.pdf is that library's own.
    for (const char* name :
         {"Root/A/B/x.pdf", "Root/A/w.pdf", "Root/y.pdf", "Root/L.Data/z.pdf", "Root/L.qmk"})
        folder.write(name, pdfWith());
    // A link back to the top folder: following it would lead round and round through the same
    // files.
    QFile::link((folder / "Root").qstring(), (folder / "Root/A/loop").qstring());

    import(folder / "Root", "PDF Folder as a Group Set");
    EXPECT_EQ(library.shownCount(), 3);
    const GroupSetInfo set = groupsOf(library).groupSets().back();
    EXPECT_EQ(set.name, L"Root");
    std::map<std::wstring, std::vector<std::string>> titles;
    // Groups are made of the folders directly below the top one. The file in A/B goes to the group
    // A, and y.pdf, in the top folder itself, to one named Root.
    for (const GroupInfo& group : set.groups)
        titles[group.name] = TextsOf(*groupsOf(library).recordsOf(group.id), Field::Title);
    EXPECT_EQ(titles, (decltype(titles){{L"A", {"<x.pdf>", "<w.pdf>"}}, {L"Root", {"<y.pdf>"}}}));
}

TEST_F(ImportTest, TheWatchedFolderWaitsForALibraryAndMovesEachPdfAway)
{
    ILibraryWindow& first = launchWithLibrary("First.qmk");
    // The application goes on running with no library open, which is the state in which the
    // watched PDFs have to wait.
    documents().closeDocument(first);
    folder.write("Watched/paper.pdf", pdfWith());
    folder.write("Watched/Deeper/other.pdf", pdfWith());
    watch(folder / "Watched");
    letSomeRoundsPass();

    const auto database = newLibrary("Test.qmk").getUserDatabase();
    EXPECT_TRUE(appears(folder / "Watched/Imported/paper.pdf"));
    // The same name once more. The earlier file in Imported is kept, and this one is moved there
    // as paper_1.pdf.
    folder.write("Watched/paper.pdf", pdfWith());
    EXPECT_TRUE(appears(folder / "Watched/Imported/paper_1.pdf"));
    // Two for the two files named paper.pdf. The one in the folder Deeper isn't taken, and the
    // rounds without a library added nothing.
    EXPECT_EQ(database->GetRecordCount(), 2);
}

TEST_F(ImportTest, AWatchedPdfIsImportedOnceWhateverGoesWrong)
{
    const auto database = launchWithLibrary().getUserDatabase();
    watch(folder / "Watched");
    letSomeRoundsPass();
    // The folder doesn't exist yet. Several rounds have passed, but it was told just once.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"cannot be found")));

    // With a file in the place of its folder, the library can keep no copy.
    const CPath blocked = folder.write("Test.Data/PDF", "");
    folder.write("Watched/unattachable.pdf", pdfWith());
    letSomeRoundsPass();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not be attached")));
    EXPECT_TRUE((folder / "Watched/Imported/unattachable.pdf").exists()) << "it would be told again";
    // The reference that was to hold the PDF doesn't stay behind without it.
    EXPECT_EQ(database->GetRecordCount(), 0);
    CFileUtils::remove(blocked);

    folder.write("Watched/page.pdf", "<html><body>Access denied</body></html>");
    letSomeRoundsPass();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"It is not a PDF")));
    EXPECT_TRUE((folder / "Watched/Imported/page.pdf").exists());
    // A new object knows nothing of what the running one has dealt with, so the folder itself must
    // hold nothing left to import. With a settle time of zero, no file is held back as too recent.
    EXPECT_TRUE(WatchedFolder(folder / "Watched", 0ms).filesToImport().empty()) << "as at the next launch";

    // The longest name there can be, so no number can be added to it.
    const std::string name = std::string(251, 'x') + ".pdf";
    // 251 letters and ".pdf" make 255 bytes, the limit for a name on the usual Linux file systems,
    // so "_1" has no room.
    const CPath taken = folder.write("Watched/Imported/" + name, "");
    folder.write("Watched/" + name, pdfWith());
    letSomeRoundsPass();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"cannot be moved")));
    // With the name free again, the move that failed is made in a later round, without the user
    // doing anything.
    CFileUtils::remove(taken);
    EXPECT_TRUE(appears(taken));
    // The one reference is that of the long name. It was imported once, although its file stayed
    // in the watched folder over several rounds.
    EXPECT_EQ(database->GetRecordCount(), 1);
}

TEST_F(ImportTest, AFileThatIsStillGrowingIsNotOffered)
{
    // A settle time of an hour, so the file written next can't count as finished during the test.
    WatchedFolder watched(folder.path(), 1h);
    folder.write("paper.pdf", pdfWith());
    EXPECT_TRUE(watched.filesToImport().empty());
    // This tells a folder with files still to wait for from an empty one, which filesToImport
    // alone doesn't.
    EXPECT_TRUE(watched.hasUnsettledFiles());
}

TEST_F(ImportTest, ALinkGoesToTheFieldWhereItBelongs)
{
    ILibraryWindow& library = launchWithLibrary();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The server lives in this thread, so it answers only while the handling of the message lets
    // events run.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
            const QByteArray request = socket->readAll();
            // Tested before the content type is chosen, because "/gone.pdf" would otherwise be
            // served as a PDF.
            if (request.contains("gone")) {
                socket->write(
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/plain\r\n\r\n"
                    "Not found");
                return;
            }
            const QByteArray type = request.contains("page") ? "text/html" : "application/pdf";
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Type: " + type + "\r\n\r\nabc");
        });
    });
    // The scheme is in capitals on purpose of the case: schemes are the same in either case, and
    // the link must still be fetched.
    const std::wstring site = L"HTTP://127.0.0.1:" + std::to_wstring(server.serverPort());
    // A server's error page, and a file without end, which filled the disk, stay addresses.
    const HostileWeb hostile;
    // 4294967296 is 2 to the power of 32, one more than an unsigned count of 32 bits can hold.
    const std::wstring endless = Common::UTF8ToWide(hostile.address("/file?length=0&bytes=4294967296"));
    const struct {
        std::wstring text;
        Field field;
        const wchar_t* ending;
    } cases[] = {
        {site + L"/paper.pdf?x=1", Field::FileAttachments, L".pdf"},
        {site + L"/page", Field::Url, L"/page"},
        {site + L"/gone.pdf", Field::Url, L"/gone.pdf"},
        {endless, Field::Url, L"4294967296"},
        {L" ftp://host/a.pdf\n", Field::Url, L"ftp://host/a.pdf"},
        {folder.write("a b#.pdf", "").wide(), Field::FileAttachments, L"/a%20b%23.pdf"},
        {folder.path().wide(), Field::Notes, L""},
    };
    // The message carries its answer back: the handler sets the field and may rewrite the text, as
    // with "a b#.pdf", whose blank and # become %20 and %23. For the folder the expected ending is
    // empty, which fits any text, so that case checks the field alone.
    for (const auto& [text, field, ending] : cases) {
        ConvertUnknownLink link{.text = text};
        library.messages().Send(link);
        EXPECT_EQ(link.field, field);
        EXPECT_THAT(link.text, EndsWith(ending));
    }
    // The failed download leaves no file behind under the name it would have had.
    EXPECT_FALSE(QFileInfo::exists(Platform::Folders::temporary() + "/gone.pdf"));
}

TEST(DoiField, IsReadInTheShapesThatUsersGiveIt)
{
    // A DOI counts after a label, in an address, in full-width digits, or on the line marked [doi]
    // even when another identifier comes first. Other words before or after it spoil the match,
    // and "10.1000/abcd" is a different DOI although it begins the same.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"DOI: 10.1000/ABC", true},
        {L"10.2/x [pii]\r10.1000/abc [doi]", true},
        {L"http://dx.doi.org/10.1000/abc", true},
        {L"１０.１０００/abc", true},
        {L"x 10.1000/abc", false},
        {L"see below\r10.1000/abc", false},
        {L"10.1000/abcd", false},
        {L"10.1000/abc (retracted)", false},
    };
    // Compared with "Abc" in mixed case, which none of the texts has, so each match also shows
    // that case is ignored.
    for (const auto& [text, matches] : cases)
        EXPECT_EQ(CDoiFieldHelper(text).IsMatch(L"10.1000/Abc"), matches)
            << QString::fromWCharArray(text).toStdString();
}
