/*
 * Exercises the commands that act on references in a library window: cut, copy, paste, drag,
 * export, mail, attaching and renaming PDFs, printing and spell check. One fixture opens a library
 * of three records with the middle one selected, and the tests share its window and its list of
 * ids. Alerts, file panels and external launches come from test doubles, so a test queues its
 * answers before it runs a command and afterwards takes what was recorded. Taking empties the
 * record, so each check sees just what happened since the last one. The tests then compare the
 * window, the stored records, the clipboard or the files on disk with what the command should
 * leave behind.
 */
#include "bibstyle/StyleFile.h"
#include "desktop/library/actions/CopiedRecordsMimeData.h"
#include "desktop/library/actions/FormattedMimeData.h"
#include "desktop/library/actions/ReferenceOutput.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"
#include "gateway/CGlobalStyleSettings.h"
#include "gateway/RecordExchange.h"
#include "gateway/RecordListOutput.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/TestPdf.h"
#include "support/WithoutShippedStyles.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "widgets/spelling/SpellingPanel.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// Fixture whose rows, ids and stored records line up: row 0 is ids[0] (Adams, Ants), row 1 is
// ids[1] (Baker, Bees), row 2 is ids[2] (Clark, Cats). Tests pass row numbers to the drop helpers
// and look the outcome up by the same index, so adding or reordering records here shifts their
// expectations.
class ReferenceActions : public ApplicationTest {
protected:
    // The library is opened in the initializer list because the member is a reference and must be
    // bound before the body stores records through it.
    ReferenceActions() : library(launchWithLibrary("Thesis.qmk"))
    {
        // All three share the year and the journal, so author and title are what tells them apart
        // in the checks.
        for (const auto& [author, title] :
             {std::pair{L"Adams, Al", L"Ants"}, {L"Baker, Bo", L"Bees"}, {L"Clark, Cy", L"Cats"}}) {
            const QMRecord record = MakeRecord({{Field::Author, author},
                                                {Field::Year, L"2001"},
                                                {Field::Title, title},
                                                {Field::SecondaryTitle, L"Nature"}});
            // An empty id stores a new record and returns the id it was given; passing an existing
            // id, as later tests do, stores over that record.
            ids.push_back(StoreXML(*library.getDatabase(), {}, record, false));
        }
        settle();
        // Shows all three but selects just Baker, which is why commands run without a further
        // selection act on "Bees".
        library.displayRecordList(ListOf(ids), ListOf({ids[1]}));
    }

    // Near the top of the row, or below the last for a row past it.
    static bool drop(ILibraryWindow& target, const QMimeData& data, int row)
    {
        // The window may hold several table views, so the reference list is picked by its
        // accessible name. If no view bore that name, the pointer would stay null and the next
        // lines would crash.
        QTableView* table = nullptr;
        for (QTableView* candidate : target.window()->findChildren<QTableView*>())
            table = candidate->accessibleName() == "References" ? candidate : table;
        // With three rows last is 2, so row 3 lands one row height below the top of row 2, in the
        // empty space under the list. An empty table gives last = -1, and row 0 then takes the
        // first branch too.
        const int last = table->model()->rowCount() - 1;
        const int top = row > last ? table->rowViewportPosition(last) + table->rowHeight(last) * (row - last)
                                   : table->rowViewportPosition(row);
        // Three pixels below the top edge keeps the point inside the row and away from the border
        // with the one above.
        const QPoint point(100, top + 3);
        // The enter event goes first, as in a real drag: a view decides there whether it takes
        // this data. Both events go to the viewport, which is the widget that receives drops in a
        // Qt item view.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QDropEvent event(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &enter);
        QApplication::sendEvent(table->viewport(), &event);
        // Lets queued events and timers run, so work that the drop put off is under way before the
        // caller looks at the library.
        QTest::qWait(1);
        return event.isAccepted();
    }

    // For drops that must succeed: a refusal is recorded as a failure, but the test goes on. Tests
    // that expect a refusal call drop directly.
    void dropFile(int row, const CPath& file)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file.qstring())});
        EXPECT_TRUE(drop(library, data, row));
    }

    // What the progress window that the work shows says.
    QStringList progressTextsDuring(const std::function<void()>& work)
    {
        // Declared outside the inner block because the watcher's callback writes to it by
        // reference and must be gone before the list is returned.
        QStringList told;
        {
            // Without a delay of zero, work as short as a test's could end before the progress
            // window is ever shown, and the list would come back empty. The block restricts this
            // to the work in hand.
            const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
            const OnceProgressShows watch([&told](QDialog& window) {
                for (const QLabel* label : window.findChildren<QLabel*>())
                    told << label->text();
            });
            work();
            // Still inside the block, so that work which the command queued is watched as well.
            settle();
        }
        // The progress window may have taken activation, and commands that follow expect the
        // library window to be the active one.
        activate(library.window());
        return told;
    }

    // Resolves the first attachment link of a record to a path, or gives an empty path if there is
    // none. The owner must be the library that holds the record, since links are read against its
    // database.
    static CPath fileOf(const ILibraryWindow& owner, const RecordId& id)
    {
        const auto links =
            CPdfFieldHelper(*owner.getDatabase(), {}).GetInfo(RecordOf(id).GetField(Field::FileAttachments));
        return links.empty() ? CPath() : links.front().path;
    }

    // Not owned here, and dangling once a test closes the document; what is needed after that has
    // to be copied out first.
    ILibraryWindow& library;
    std::vector<RecordId> ids;
};

TEST_F(ReferenceActions, ACutReferenceBringsItsPdfAlsoAfterTheTrashIsEmptied)
{
    // The file goes to row 1, the record that is already selected and that the cut will take.
    dropFile(1, folder.write("paper.pdf", TestPdf{.pages = {"the paper"}}.bytes()));
    // Cutting asks for confirmation, so the answer has to be waiting before the command runs.
    alerts.answer(L"Yes");
    ASSERT_TRUE(run("edit.cut", library.window()));
    // The text form is a temporary citation: author, year and record number, here 2 for the second
    // record stored.
    EXPECT_EQ(QApplication::clipboard()->text(), "{Baker, 2001 #2}");
    CBasePtr<OVServices::IDatabase> trash;
    CBasePtr<OVServices::IRecordList> trashed;
    // The cut record now sits in the trash, which is a secondary database of the library. Deleting
    // it there removes it for good, so the paste can't fetch the reference or its PDF from the
    // source library.
    ASSERT_EQ(library.getDatabase()->GetSecondaryDatabase(trash), Status::Ok);
    ASSERT_EQ(trash->GetAllRecords(trashed), Status::Ok);
    ASSERT_EQ(trashed->GetCount(), 1);
    ASSERT_EQ(trash->DeleteRecords(*trashed, nullptr), Status::Ok);
    // Drops the alerts of the cut, so none are left over for later checks.
    alerts.takeTexts();

    ILibraryWindow& other = newLibrary("Other.qmk");
    ASSERT_TRUE(run("edit.paste", other.window()));
    ASSERT_EQ(other.selectedCount(), 1);
    // Compares the bytes of the attachment, not just its link, so a link to a file that is gone
    // would not pass. This relies on TestPdf giving the same bytes for the same pages.
    EXPECT_EQ(ContentsOf(fileOf(other, other.viewedRecord())), TestPdf{.pages = {"the paper"}}.bytes());
}

TEST_F(ReferenceActions, APasteGetsTheReferencesAsTheyWereCopied)
{
    ASSERT_TRUE(run("edit.copy", library.window()));
    // The source record is changed between copy and paste. A clipboard that held a mere reference
    // to it would paste "Wasps"; the copy has to carry the old contents.
    QMRecord changed = RecordOf(ids[1]);
    changed.SetField(Field::Title, CStyledString(L"Wasps"));
    StoreXML(*library.getDatabase(), ids[1], changed, false);
    EXPECT_TRUE(Controller::ClipSource::ClipboardHasRecords());
    ILibraryWindow& other = newLibrary("Other.qmk");
    ASSERT_TRUE(run("edit.paste", other.window()));
    ASSERT_EQ(other.selectedCount(), 1);
    EXPECT_EQ(TextOf(other.viewedRecord(), Field::Title), "Bees");
    EXPECT_EQ(TextOf(ids[1], Field::Title), "Wasps");

    // The same clipboard that was just pasted is now refused, so it is the mode of the window that
    // disables the command.
    ASSERT_TRUE(other.providers().find<ILibraryGroups>()->changeMode(DisplayMode::Online));
    EXPECT_FALSE(stateOf("edit.paste", other.window()).enabled) << "into what an online search found";
}

// As a new reference does, and a drop from another library doesn't: those are shown among the group's.
TEST_F(ReferenceActions, PastedReferencesJoinTheGroupThatIsShown)
{
    ILibraryGroups& groups = *library.providers().find<ILibraryGroups>();
    // The group starts with Ants alone, so a count of 2 further down can come only from the pasted
    // copy.
    const std::string group = groups.postGroup(L"Reading", ListOf({ids[0]}).get());
    ASSERT_FALSE(group.empty());
    library.selectRecords(*ListOf({ids[0]}));
    ASSERT_TRUE(run("edit.copy", library.window()));
    ASSERT_TRUE(run("edit.paste", library.window()));
    settle();
    EXPECT_EQ(groups.countOf(group), 2);
    EXPECT_TRUE(library.showingGroup());
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::Title), ElementsAre("Ants", "Ants"));
    ASSERT_EQ(library.selectedCount(), 1);
    // The selected record is the new one, not the original of the same title, which shows that the
    // paste made a record of its own.
    EXPECT_NE(library.viewedRecord(), ids[0]);

    // A list that is no group's, as Show Selected References', leaves them to the library.
    ASSERT_TRUE(run("references.showSelected", library.window()));
    // The clipboard still holds Ants. The list had the one selected reference, so the paste makes
    // it two shown, while the group stays at 2.
    ASSERT_TRUE(run("edit.paste", library.window()));
    settle();
    EXPECT_EQ(groups.countOf(group), 2);
    EXPECT_FALSE(library.showingGroup());
    EXPECT_EQ(library.shownCount(), 2);
}

TEST_F(ReferenceActions, ACopyOfManyReferencesIsKeptInAFileAndPastedWhole)
{
    // 600 records are well past the limit of 250 for citations as text, and their abstracts make
    // the copy large: 600 × 3,000 letters is 1.8 million bytes before any markup.
    std::vector<RecordId> many;
    for (int i = 0; i < 600; ++i)
        many.push_back(StoreXML(*library.getDatabase(), {},
                                MakeRecord({{Field::Title, L"Part " + std::to_wstring(i)},
                                            {Field::Abstract, std::wstring(3'000, L'a' + i % 26) + L" é"}}),
                                false));
    settle();
    library.displayRecordList(ListOf(many), ListOf(many));
    ASSERT_TRUE(run("edit.copy", library.window()));
    // While this process owns the clipboard, Qt hands back the object that the copy put there, so
    // the cast can reach its own type and not just the plain mime interface.
    const auto* copied = dynamic_cast<const CopiedRecordsMimeData*>(QApplication::clipboard()->mimeData());
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->hasText()) << "as citations only up to 250";
    std::string bytes;
    ASSERT_EQ(copied->bytes()->GetBytes(nullptr, bytes), Status::Ok);
    ASSERT_GT(bytes.size(), 1'800'000u);
    // Kept in a file beside, not in memory; another program's paste gets the same bytes.
    std::vector<std::uintmax_t> keptSizes;
    const std::string temporary = CSystemPath(CSystemPath::user_temp).native();
    // On Linux each entry here is a symbolic link to a file that the process holds open. Asking
    // for the size through the entry also works for a file whose name has been removed already,
    // which a search of the temporary folder would miss.
    for (const auto& open : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The overloads with an error code don't throw, since a descriptor may be closed between
        // listing and reading it.
        std::error_code failed;
        if (std::filesystem::read_symlink(open, failed).native().starts_with(temporary))
            keptSizes.push_back(std::filesystem::file_size(open, failed));
    }
    // Other temporary files may be open too, so it is enough that one of them has exactly the size
    // of the copied data.
    EXPECT_THAT(keptSizes, Contains(bytes.size()));
    // Compared as a plain truth value, so a mismatch doesn't print megabytes into the test log.
    EXPECT_TRUE(copied->data(Controller::ClipSource::kRecordListSerializedDataType).toStdString() == bytes);

    ILibraryWindow& other = newLibrary("Other.qmk");
    ASSERT_TRUE(run("edit.paste", other.window()));
    ASSERT_EQ(other.selectedCount(), 600);
    const std::vector<std::string> titles = TextsOf(*other.GetSelectedRecordList(), Field::Title);
    // Each title has its own number, so 600 distinct ones prove that none was lost or pasted
    // twice.
    EXPECT_EQ(std::set(titles.begin(), titles.end()).size(), 600u);
    // 3,000 letters, a space and "é", which takes two bytes in UTF-8, make 3,003 bytes.
    EXPECT_EQ(TextOf(other.GetSelectedRecordList()->GetRecordID(0), Field::Abstract).size(), 3'003u);

    // Exactly at the limit the text is still given. Each citation holds one "#" before its record
    // number, so counting that sign counts the citations.
    library.selectRecords(*ListOf(std::vector(many.begin(), many.begin() + 250)));
    ASSERT_TRUE(run("edit.copy", library.window()));
    EXPECT_EQ(QApplication::clipboard()->text().count(u'#'), 250);
}

TEST_F(ReferenceActions, JunkOnTheClipboardIsRefusedWithAMessage)
{
    // Allocated without a matching delete because the clipboard takes ownership in setMimeData.
    auto* data = new QMimeData;
    // Bytes under the right type but with no valid contents, so the paste is offered and fails
    // only when it reads them.
    data->setData(Controller::ClipSource::kRecordListSerializedDataType, QByteArray(40, '\xff'));
    QApplication::clipboard()->setMimeData(data);
    run("edit.paste");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(StartsWith(L"An error occured inserting references into the library.")));
    // Still the three records of the fixture: a failed paste must leave nothing half inserted.
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 3);
}

TEST_F(ReferenceActions, ReferencesGoToAnotherLibraryByDragOrMenuButNotToTheirOwn)
{
    QMimeData data;
    // The data carries the key of the library it comes from, by which a drop on the same library
    // can be told from one on another.
    Controller::ClipSource::PutRecordListSource(data, library.getDatabase()->GetKey());
    EXPECT_FALSE(drop(library, data, 0));

    ILibraryWindow& other = newLibrary("Other.qmk");
    EXPECT_TRUE(drop(other, data, 0));
    EXPECT_THAT(TextsOf(*other.GetSelectedRecordList(), Field::Title), ElementsAre("Bees"));

    // Another record than the one dragged, so the list of copied references shows that it holds
    // just the latest copy.
    library.selectRecords(*ListOf({ids[2]}));
    EXPECT_TRUE(choose("references.copyTo", "Other.qmk", library.window()));
    EXPECT_EQ(other.providers().find<ILibraryGroups>()->currentGroup().kind, GroupKind::CopiedReferences);
    EXPECT_THAT(TextsOf(*other.currentRecordList(), Field::Title), ElementsAre("Cats"));
}

// An empty Trash shows no record that would make its list read-only, and still takes none: they would go
// to the library and show as if in its Trash.
TEST_F(ReferenceActions, AnEmptyTrashTakesNoPasteNorDrop)
{
    ASSERT_TRUE(run("edit.copy", library.window()));
    QMimeData data;
    // Drag data is built beside the clipboard copy, so both ways in are tried against the same
    // empty Trash.
    Controller::ClipSource::PutRecordListSource(data, library.getDatabase()->GetKey());
    ILibraryWindow& other = newLibrary("Other.qmk");
    ASSERT_TRUE(other.providers().find<ILibraryGroups>()->selectGroup(kTrashId));
    ASSERT_EQ(other.shownCount(), 0);
    EXPECT_FALSE(stateOf("edit.paste", other.window()).enabled);
    EXPECT_FALSE(drop(other, data, 0));
    settle();
    // A refused drop must not store the record elsewhere in the library either.
    EXPECT_EQ(other.getDatabase()->GetRecordCount(), 0);

    // The same clipboard and drag data are accepted once an ordinary group is shown, so it was the
    // Trash that refused them and not the data.
    ASSERT_TRUE(other.providers().find<ILibraryGroups>()->selectGroup(kAllReferencesId));
    EXPECT_TRUE(stateOf("edit.paste", other.window()).enabled);
    EXPECT_TRUE(drop(other, data, 0));
}

TEST_F(ReferenceActions, CopyReferencesToTellsLibrariesOfOneNameApartByTheirPaths)
{
    ILibraryWindow& other = newLibrary("Other.qmk");
    ASSERT_TRUE(CDir::create(folder / "Elsewhere", false));
    // A second library with the same file name in another folder, so the name alone no longer says
    // which one is meant.
    ILibraryWindow* elsewhere = documents().newDocument(folder / "Elsewhere/Thesis.qmk");
    ASSERT_NE(elsewhere, nullptr);
    // Creating documents may have moved activation, and the menu has to be that of the source
    // library.
    activate(library.window());
    // The source never offers itself, and the namesake isn't listed under its bare name; it is
    // found only by its full path two lines on. Other.qmk is unique and keeps its short name.
    EXPECT_FALSE(choose("references.copyTo", "Thesis.qmk", library.window()));
    EXPECT_TRUE(choose("references.copyTo", "Other.qmk", library.window()));
    EXPECT_TRUE(choose("references.copyTo", (folder / "Elsewhere/Thesis.qmk").qstring(), library.window()));
    EXPECT_EQ(other.getDatabase()->GetRecordCount(), 1);
    EXPECT_EQ(elsewhere->getDatabase()->GetRecordCount(), 1);
}

TEST_F(ReferenceActions, CopyFormattedKeepsItalicsAndOutlivesTheLibrary)
{
    choose("edit.outputStyles", "APA 6th");
    run("edit.copyFormatted");
    std::ostringstream exported;
    // Exported before the documents close, as the selection can't be read afterwards. It is what
    // the clipboard must still give once the library is gone.
    ASSERT_TRUE(SaveRecordList(*library.GetSelectedRecordList(), PrintStream::OutputFormat::Rtf, exported));
    documents().closeAllDocuments();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data("text/rtf").toStdString(), exported.str());
    EXPECT_EQ(data->text().trimmed(), "Baker, B. (2001). Bees. Nature.");
    EXPECT_TRUE(data->html().contains("<i>Nature</i>", Qt::CaseInsensitive)) << data->html().toStdString();
    EXPECT_FALSE(data->html().contains("<title>", Qt::CaseInsensitive)) << "the copy has no name to give";
    // "\i" is the RTF control word for italics, the counterpart of the tag checked in the HTML.
    EXPECT_TRUE(data->data("text/rtf").contains("\\i"));
}

TEST_F(ReferenceActions, CopyFormattedOfMegabytesGivesWhatExportWrites)
{
    choose("edit.outputStyles", "Annotated");
    std::vector<RecordId> long_;
    for (int i = 0; i < 5; ++i) {
        // Five abstracts of 300,000 letters make some 1.5 million characters, each ending in
        // letters outside ASCII, so text that is handled in pieces must neither lose nor split
        // them.
        const QMRecord record = MakeRecord({{Field::Author, L"Long, Lee"},
                                            {Field::Title, L"Part " + std::to_wstring(i)},
                                            {Field::Abstract, std::wstring(300'000, L'a' + i) + L" é λ"}});
        long_.push_back(StoreXML(*library.getDatabase(), {}, record, false));
    }
    // Built directly and not through the clipboard, so the test needs no selection and covers the
    // conversion alone.
    const FormattedMimeData data(ListOf(long_));
    for (const auto& [type, format] : {std::pair{"text/rtf", PrintStream::OutputFormat::Rtf},
                                       {"text/html", PrintStream::OutputFormat::Html}}) {
        std::ostringstream exported;
        ASSERT_TRUE(SaveRecordList(*ListOf(long_), format, exported));
        EXPECT_TRUE(data.data(type).toStdString() == exported.str()) << type;
    }
}

TEST_F(ReferenceActions, ExportUsesItsOwnStyleAndReportsAFailure)
{
    // The export style is set apart from the output style in use; the check after the export shows
    // that the latter was left as it was.
    PreferenceDomain::application().setValue("ExportStyle", "Vancouver");
    filePanels.answer(folder / "out.txt");
    run("file.export");
    // The text starts with the three bytes of the UTF-8 byte order mark, then the numbered entry
    // in the export style.
    EXPECT_THAT(ContentsOf(folder / "out.txt"), StartsWith("\xEF\xBB\xBF"
                                                           "1.\tBaker B. Bees."));
    EXPECT_EQ(CGlobalStyleSettings::GetInstance().GetOutputStyle(), L"Annotated");

    // The folders don't exist, so the file can't be created, and the message has to name the file
    // that failed.
    filePanels.answer(folder / "no/such/out.xml", 3);
    run("file.export");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"out.xml")));
}

TEST_F(ReferenceActions, AnExportReplacesNoLibraryThatIsOpenByAnyNameButOneThatIsNot)
{
    namespace fs = std::filesystem;
    // Copied now because the library is closed and reopened by this path at the end.
    const CPath thesis = library.getDatabase()->GetPath();
    fs::create_symlink(thesis.native(), (folder / "Thesis link.rtf").native());
    // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
    // would not find it; the files themselves have to be compared.
    fs::create_hard_link(thesis.native(), (folder / "Thesis copy.rtf").native());
    fs::create_directory_symlink(folder.path().native(), (folder / "Alias").native());
    for (const CPath& target :
         {folder / "Thesis link.rtf", folder / "Thesis copy.rtf", folder / "Alias/Thesis link.rtf"}) {
        // Two alerts follow in order: the question whether to replace the file, answered here, and
        // then the refusal because the target is an open library.
        filePanels.answer(target, 1);
        alerts.answer(L"Replace");
        run("file.export", library.window());
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(HasSubstr(L"already exists"),
                                L"“Thesis.qmk” is a library that is open, so it can't be replaced. Choose "
                                L"another name."))
            << target.utf8();
    }
    // Replacing a library that isn't open is what the user asked for.
    ILibraryWindow& other = newLibrary("Other.qmk");
    // Taken before the document closes, since the window can't be asked afterwards.
    const CPath closed = other.getDatabase()->GetPath();
    ASSERT_TRUE(documents().closeDocument(other));
    fs::create_symlink(closed.native(), (folder / "Other link.rtf").native());
    filePanels.answer(folder / "Other link.rtf", 1);
    alerts.answer(L"Replace");
    run("file.export", library.window());
    // Read by the library's real path: the export went through the link and replaced the file that
    // it points to.
    EXPECT_THAT(ContentsOf(closed), StartsWith("{\\rtf1"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"already exists")));

    // Reopening reads the library from disk, so the count shows that none of the refused exports
    // damaged the file.
    ASSERT_TRUE(documents().closeDocument(library));
    EXPECT_EQ(documents().openLibrary(thesis)->getDatabase()->GetRecordCount(), 3);
}

TEST_F(ReferenceActions, MailCarriesTheFilesThatExistAndMissingOnesAreFound)
{
    // Only row 1 is selected, so the mail carries kept.pdf and nothing of row 2.
    dropFile(1, folder.write("kept.pdf", TestPdf{}.bytes()));
    dropFile(2, folder.write("lost.pdf", TestPdf{}.bytes()));
    run("references.email");
    EXPECT_THAT(launches.takeLaunches(),
                ElementsAre(testing::AllOf(HasSubstr("Reference: Baker, 2001"), HasSubstr("Bees"),
                                           HasSubstr("kept.pdf"))));

    run("tools.findMissingLinks");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"No attached file or figure is missing."));
    // Removes the file that the stored link leads to, not the one written for the drop, as the
    // link is what the search follows.
    CFileUtils::remove(fileOf(library, ids[2]));
    run("tools.findMissingLinks");
    EXPECT_THAT(IdsOf(*library.currentRecordList()), ElementsAre(ids[2]));
}

TEST_F(ReferenceActions, ATrashedReferenceAmongTheMissingLinksDoesNotHoldUpTheOthers)
{
    for (const int row : {0, 1}) {
        dropFile(row, folder.write("lost.pdf", "x"));
        // Both attachments disappear before one of the two records goes to the Trash, so the
        // search finds one live and one trashed reference.
        CFileUtils::remove(fileOf(library, ids[row]));
    }
    library.selectRecords(*ListOf({ids[0]}));
    ASSERT_TRUE(run("references.delete"));
    EXPECT_THAT(progressTextsDuring([] { run("tools.findMissingLinks"); }),
                testing::Contains("Looking for Missing File Links..."));
    const auto missing = library.currentRecordList();
    ASSERT_THAT(TextsOf(*missing, Field::Title), ElementsAre("Ants", "Bees"));

    for (const int row : {0, 1}) {
        // CopyRange takes a start and a count, so each pass selects a single record: first the
        // trashed Ants, then Bees.
        library.selectRecords(*missing->CopyRange(row, 1));
        EXPECT_EQ(stateOf("references.attachFile").enabled, row == 1);
    }
    library.selectRecords(*missing);
    EXPECT_FALSE(stateOf("references.attachFile").enabled) << "to which of the two?";
    // One of the two is in the Trash already. It must neither raise an alert nor keep Bees from
    // being deleted.
    EXPECT_TRUE(run("references.delete"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre());
    // Of the three records Ants and Bees are gone from the library, and Cats is left.
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 1);
}

TEST_F(ReferenceActions, OnlyTheFirstAddressOfTheUrlFieldIsOpened)
{
    // The fixture's records have no URL, so there is nothing to open yet.
    EXPECT_FALSE(stateOf("references.openLink").enabled);
    // The carriage return separates two addresses within one field; only what stands before it may
    // be launched.
    StoreXML(*library.getDatabase(), ids[1],
             MakeRecord({{Field::Url, L"https://a.invalid/\rhttps://b.invalid/"}}), false);
    run("references.openLink");
    EXPECT_THAT(launches.takeLaunches(), ElementsAre("https://a.invalid/"));
}

TEST_F(ReferenceActions, AnOpenUrlLinkIsOfferedOnlyWithAResolver)
{
    EXPECT_FALSE(stateOf("references.openUrlLink").visible);
    Common::Preferences::strOpenURLPath = QString("https://resolver.invalid/");
    EXPECT_TRUE(stateOf("references.openUrlLink").visible);
    EXPECT_TRUE(run("references.openUrlLink"));
    EXPECT_THAT(launches.takeLaunches(), testing::Contains(testing::StartsWith("https://resolver.invalid/")));
    // The setting is static and not part of the fixture, so the test puts it back to empty itself.
    Common::Preferences::strOpenURLPath = QString();
}

TEST_F(ReferenceActions, FilesDroppedOnARowGoToItsReferenceOrToTheWindowThatHasIt)
{
    // Row 3 lies past the last of the three rows, so the drop hits the table but no reference.
    const auto dropBelowTheRows = [&](const CPath& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file.qstring())});
        return drop(library, data, 3);
    };
    const CPath paper = folder.write("paper.pdf", TestPdf{}.bytes());
    EXPECT_FALSE(dropBelowTheRows(paper)) << "onto no reference";
    dropFile(0, paper);
    EXPECT_EQ(fileOf(library, ids[0]).get_item(CPath::item_name).qstring(), "paper.pdf");

    // Its window would store its own links over the stored ones: it takes the file among its edits.
    library.editReferences(ListOf({ids[2]}));
    IReferenceEditor* window = library.providers().find<IReferenceEditors>()->getOpenRefWinCon(ids[2]);
    ASSERT_TRUE(window);
    dropFile(2, folder.write("notes.pdf", TestPdf{}.bytes()));
    // The stored record is still without a link while the open window has it, which shows where
    // the file went; saving the window then brings the two together.
    EXPECT_EQ(TextOf(ids[2], Field::FileAttachments), "");
    EXPECT_THAT(window->record().GetField(Field::FileAttachments).text(), testing::EndsWith(L"notes.pdf"));
    ASSERT_TRUE(window->saveIfChanged(SavePrompt::None));
    EXPECT_THAT(TextOf(ids[2], Field::FileAttachments), testing::EndsWith("notes.pdf"));

    // Nor into the Trash.
    library.selectRecords(*ListOf({ids[1]}));
    ASSERT_TRUE(run("references.delete", library.window()));
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->selectGroup(kTrashId));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(paper.qstring())});
    EXPECT_FALSE(drop(library, data, 0));
}

// A file attached from the table is stored at once, and Quick Edit, which shows the reference with files of
// its own unsaved, takes it in beside them rather than saving its links over it.
TEST_F(ReferenceActions, AttachFileFromTheTableJoinsTheFilesThatQuickEditHasUnsaved)
{
    library.revealPane(Pane::QuickEdit);
    settle();
    // Quick Edit shows the selected record, ids[1], so the editor is found without opening a
    // window.
    IReferenceEditor* editor = library.providers().find<IReferenceEditors>()->getOpenEditor(ids[1]);
    ASSERT_TRUE(editor);
    // Leaves first.pdf in the editor alone; nothing is saved yet.
    ASSERT_TRUE(editor->doDropPdf({folder.write("first.pdf", TestPdf{}.bytes())}));
    settle();
    activate(library.window());
    QTableView* table = nullptr;
    for (QTableView* candidate : library.window()->findChildren<QTableView*>())
        table = candidate->accessibleName() == "References" ? candidate : table;
    // The command acts by where the focus is: from the table it stores at once, so the focus must
    // not remain in the editor.
    table->setFocus();
    filePanels.answer(folder.write("second.pdf", TestPdf{}.bytes()));
    ASSERT_TRUE(run("references.attachFile", table));
    settle();
    EXPECT_THAT(TextOf(ids[1], Field::FileAttachments), HasSubstr("second.pdf")) << "stored at once";
    const std::wstring links = editor->record().GetField(Field::FileAttachments).text();
    EXPECT_NE(links.find(L"first.pdf"), std::wstring::npos) << links;
    EXPECT_NE(links.find(L"second.pdf"), std::wstring::npos) << links;
    // The save must add first.pdf without losing second.pdf, which was stored in the meantime.
    ASSERT_TRUE(editor->saveIfChanged(SavePrompt::None));
    EXPECT_THAT(TextOf(ids[1], Field::FileAttachments), HasSubstr("first.pdf"));
    EXPECT_THAT(TextOf(ids[1], Field::FileAttachments), HasSubstr("second.pdf"));
}

TEST_F(ReferenceActions, ConvertingLinksCountsOpenEditorsAndTheRestTogether)
{
    // A link by URL to a file outside the library's own attachments, the kind that the conversion
    // turns into a relative one.
    const std::wstring outside = folder.write("outside.pdf", "x").copy_unicode_item(CPath::item_url);
    for (const RecordId& id : {ids[0], ids[1]})
        StoreXML(*library.getDatabase(), id, MakeRecord({{Field::FileAttachments, outside}}), false);
    // ids[0] is converted in its open editor and ids[1] in the database. ids[2] has no link, so
    // three references are asked about but two are counted as converted.
    library.editReferences(ListOf({ids[0]}));
    library.selectRecords(*ListOf(ids));
    alerts.answer(L"OK");
    run("references.convertPdfLinks", library.window());
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"3 references in Thesis.qmk"),
                            HasSubstr(L"2 links in 2 references were converted to relative links.")));
    EXPECT_THAT(TextOf(ids[1], Field::FileAttachments), StartsWith("attached-doc://"));
    // The window of ids[0] may still hold its converted link unsaved; dropping the edits lets the
    // documents close without a question.
    library.providers().find<IReferenceEditors>()->discardEditsOf(*ListOf(ids));
}

TEST_F(ReferenceActions, RenamingPdfsTellsASuccessAsInformation)
{
    dropFile(1, folder.write("paper.pdf", TestPdf{}.bytes()));
    Common::Preferences::strPdfManualRenameFields = L"41 ";
    alerts.answer(L"OK");
    // Registered before the command runs, because the command waits in its dialog until something
    // accepts it.
    OnNextDialog([](QDialog& dialog) { dialog.accept(); });
    // Forgets the kinds recorded up to here, so the two compared below belong to this command: the
    // question as a warning, then the result as information.
    alerts.takeKinds();
    run("references.renamePdfs", library.window());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"1 reference in Thesis.qmk"),
                                                HasSubstr(L"1 PDF in 1 reference was renamed.")));
    EXPECT_THAT(alerts.takeKinds(), ElementsAre(Alert::Kind::Warning, Alert::Kind::Information));
    EXPECT_THAT(TextOf(ids[1], Field::FileAttachments), HasSubstr("2001.pdf"));
}

TEST_F(ReferenceActions, RenamingPdfsSaysSoWhileItWorks)
{
    for (const int row : {0, 2})
        dropFile(row, folder.write("paper.pdf", TestPdf{}.bytes()));
    Common::Preferences::strPdfManualRenameFields = L"41 ";
    library.selectRecords(*ListOf({ids[0], ids[2]})); // Quick Edit renames the one that it shows itself.
    alerts.answer(L"OK");
    OnNextDialog([](QDialog& dialog) { dialog.accept(); });
    EXPECT_THAT(progressTextsDuring([this] { run("references.renamePdfs", library.window()); }),
                testing::Contains("Renaming File Attachments..."));
    EXPECT_THAT(alerts.takeTexts(), testing::Contains(HasSubstr(L"2 PDFs in 2 references were renamed.")));
}

// The references open in windows rename their own PDFs, under the same progress as the rest: its Cancel
// stops them between references, and nothing is summed up.
TEST_F(ReferenceActions, CancellingARenameStopsTheOpenWindowsToo)
{
    dropFile(0, folder.write("first.pdf", TestPdf{}.bytes()));
    dropFile(1, folder.write("second.pdf", TestPdf{}.bytes()));
    // Both references are open in windows, so the whole rename is done by editors and none by the
    // pass over the stored records.
    library.editReferences(ListOf({ids[0], ids[1]}));
    activate(library.window());
    library.selectRecords(*ListOf({ids[0], ids[1]}));
    Common::Preferences::strPdfManualRenameFields = L"41 ";
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    // The callback may see several buttons or run again; the flag makes sure that Cancel is
    // clicked once, and that the click took place is checked at the end.
    bool pressed = false;
    const OnceProgressShows cancel([&](QDialog& window) {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            // Button texts may carry an ampersand that marks the shortcut key, so it is removed
            // before comparing.
            if (!pressed && button->text().remove('&') == "Cancel") {
                QTest::mouseClick(button, Qt::LeftButton);
                pressed = true;
            }
        }
    });
    alerts.answer(L"OK");
    OnNextDialog([](QDialog& dialog) { dialog.accept(); });
    // Answers are used in the order they are queued: OK for the question before the rename, Yes
    // for the one that confirms the cancel.
    alerts.answer(L"Yes");
    run("references.renamePdfs", library.window());
    settle();
    EXPECT_TRUE(pressed);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"2 references in Thesis.qmk"),
                                                StartsWith(L"Are you sure you want to cancel")));
    const QString names = fileOf(library, ids[0]).get_item(CPath::item_name).qstring() + " " +
                          fileOf(library, ids[1]).get_item(CPath::item_name).qstring();
    // At least one file must keep its name. Which one is left open, as the order of the windows
    // isn't part of what is promised.
    EXPECT_TRUE(names.contains("first.pdf") || names.contains("second.pdf")) << names.toStdString();
}

// The whole library, not only what is shown or selected.
TEST_F(ReferenceActions, SpellCheckWalksEveryRecordAndPassesOverNames)
{
    for (const RecordId& id : {ids[0], ids[2]})
        StoreXML(*library.getDatabase(), id,
                 MakeRecord({{Field::Author, L"Xqzt, Al"}, {Field::Title, L"A mistaek"}}), false);
    // Shows only the record without mistakes, so the stops at the other two prove that the walk
    // covers the library and not the list.
    library.displayRecordList(ListOf({ids[1]}), ListOf({ids[1]}));
    const IReferenceEditors& editors = *library.providers().find<IReferenceEditors>();

    run("tools.spellCheck", library.window());
    EXPECT_TRUE(editors.getOpenRefWinCon(ids[0]));
    // Moves past the only mistake in ids[0], which closes its window, and passes over ids[1] to
    // the one in ids[2].
    emit SpellingPanel::shared().findNextRequested();
    EXPECT_FALSE(editors.getOpenRefWinCon(ids[0]));
    EXPECT_TRUE(editors.getOpenRefWinCon(ids[2]));
    emit SpellingPanel::shared().findNextRequested();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The spell check is complete."));
}

// The list prints the references selected in it, or else all that it shows; from elsewhere in the window
// Print takes the selected ones.
TEST_F(ReferenceActions, PrintIsOfTheListOrOfTheSelection)
{
    // Held as plain widgets so that the addresses of both have one type, which the list of tuples
    // below requires.
    QWidget& list = *library.window()->findChild<QTableView*>();
    QWidget& search = *library.window()->findChild<QuickSearchField*>();
    for (const auto& [focus, selected, enabled] : {std::tuple{&list, false, true},
                                                   {&list, true, true},
                                                   {&search, false, false},
                                                   {&search, true, true}}) {
        focus->setFocus();
        // An empty list clears the selection, so no pass inherits that of the one before.
        library.selectRecords(*ListOf(selected ? std::vector{ids[0]} : std::vector<RecordId>{}));
        EXPECT_EQ(stateOf("file.print", library.window()).enabled, enabled)
            << focus->metaObject()->className() << (selected ? " with a selection" : "");
    }
}

TEST_F(ReferenceActions, PrintingNamesTheLibraryOnceWhateverItsName)
{
    // The word is added unless the name ends in it already, whatever the case. "Libraries" is a
    // different word and so gets it.
    for (const auto& [name, printed] : {std::pair{"Thesis", "Thesis Library"},
                                        {"My Quillmark Library", "My Quillmark Library"},
                                        {"reading library", "reading library"},
                                        {"Library", "Library"},
                                        {"Libraries", "Libraries Library"}})
        EXPECT_EQ(PrintedLibraryName(name), printed) << name;
}

// Runs in a copy of this program whose shipped content has no styles; the test below starts it.
class ReferenceActionsWithoutShippedStyles : public ReferenceActions {};

TEST_F(ReferenceActionsWithoutShippedStyles, ExportAndSubjectBibliographyNeedAStyleFolder)
{
    // The variable is set only for the run that has no shipped styles. In an ordinary run the test
    // skips itself, as its first assertion could not hold there.
    const QString userStyles = qEnvironmentVariable("QM_USER_STYLES");
    if (userStyles.isEmpty())
        GTEST_SKIP() << "The test of a suite without shipped styles starts this.";
    ASSERT_FALSE(Orvane::StyleUtils::BuiltInStylesFolder().exists());
    // The launch, before the user's folder was set, told the user once; asking the menus tells nothing.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"styles that come with Quillmark are missing")));
    // The first folder exists and the second doesn't, so a path in the settings isn't enough:
    // there must be a folder behind it.
    for (const auto& [styles, enabled] : {std::pair{userStyles, true}, {userStyles + "/missing", false}}) {
        Common::Preferences::strStylesFolder = styles;
        for (const char* command : {"file.export", "tools.subjectBibliography"})
            EXPECT_EQ(stateOf(command, library.window()).enabled, enabled)
                << command << " with " << styles.toStdString();
    }
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
}

TEST_F(ReferenceActions, WithoutShippedStylesExportAndSubjectBibliographyNeedTheUsersStyles)
{
    // The filter names the suite above as text, so renaming that class without changing it here
    // would leave the started copy with nothing to run.
    RunWithoutShippedStyles((folder / "suite").qstring(), "ReferenceActionsWithoutShippedStyles.*");
}

} // namespace
