/*
 * Tests how files and figures attached to a reference follow its record through drop, dialogs,
 * save, revert, undo, rename, merge and failure. A test writes its sources into a temporary-style
 * folder with pdf() or picture(), acts through commands, keys and drops, and then compares
 * storedFiles(), the files in the library's data folder, with the icons and fields shown. Answers
 * to alerts, file panels and dialogs are queued before the command that asks for them. The helpers
 * work on the table in the active window, so a test that opens a dialog activates the editor's
 * window again before going on.
 */
#include "desktop/editor/EditorTest.h"
#include "desktop/editor/table/QMImageItemView.h"
#include "desktop/editor/table/QMLinkToPdfItemView.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/shell/attachments/PdfRenameOptionsDialogController.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/files/CDir.h"
#include "foundation/prefs/Preferences.h"
#include "support/ApplicationFont.h"
#include "support/TestPdf.h"
#include "widgets/files/FileDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// Starts from one stored record without attachments, so what a test finds in storedFiles() comes
// from its own steps.
class Attachments : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // add() works through the library, so it comes after the base class's set-up.
        id = add({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}, {Field::Title, L"Tides"}});
    }

    CPath pdf(const std::string& name) const { return folder.write(name, TestPdf{.pages = {name}}.bytes()); }

    // QImage::save() takes the format from the name's suffix, so “plot.png” is written as PNG and
    // “photo.jpg” as JPEG. The default of 400 by 200 gives a thumbnail 50 high.
    CPath picture(const CPath& name, QSize size = {400, 200}) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save((folder / name).qstring());
        return folder / name;
    }

    static bool dropFiles(const std::vector<CPath>& files)
    {
        // The drop goes to the viewport of the title's text, so files dropped on a text row become
        // attachments too.
        return drop(*table().textOf(Field::Title)->viewport(), files);
    }

    static bool dropFigures(const std::vector<CPath>& files)
    {
        return drop(*table().rowOf(Field::Figure), files);
    }

    static void deleteIn(Field field)
    {
        // The key goes to whatever has the focus, so the row is selected first.
        table().selectRow(field, true);
        press(Qt::Key_Delete);
    }

    static QStringList icons()
    {
        QStringList names;
        for (int index = 0; index < table().attachments().count(); ++index)
            names << table().attachments().item(index)->text();
        return names;
    }

    // Tries the names until one is taken.
    static void rename(const QStringList& names)
    {
        // The handler is set before the command runs, as the command opens the dialog it answers.
        // A refused name leaves the dialog open, and the next name is typed into the same field;
        // the name to be taken therefore comes last.
        inDialog([names](QDialog& dialog) {
            for (const QString& name : names) {
                dialog.findChild<QLineEdit*>()->setText(name);
                dialog.accept();
            }
        });
        // The dialog takes the activation, and table() looks only in the active window, so the
        // window is remembered and activated again afterwards.
        QWidget* window = QApplication::activeWindow();
        ASSERT_TRUE(run("references.renameAttachment"));
        activate(window);
    }

    RecordId id;
};

TEST_F(Attachments, CopiesStayOnlyWhileTheSavedRecordHasThem)
{
    open(id);
    // The files are expected right after the drop, before any save: copying doesn't wait for the
    // record to be stored.
    const auto dropBoth = [&] {
        EXPECT_TRUE(dropFiles({pdf("paper.pdf")}));
        EXPECT_TRUE(dropFigures({picture("plot.png")}));
        EXPECT_THAT(storedFiles(), ElementsAre("paper.pdf", "plot.png"));
    };
    dropBoth();
    EXPECT_EQ(table().figure().height(), 50);
    // Reverting drops the links that were never saved, and their copies must go with them, or they
    // would stay in the data folder with no record naming them.
    alerts.answer(L"Revert");
    ASSERT_TRUE(run("file.revert"));
    EXPECT_THAT(storedFiles(), IsEmpty());
    EXPECT_THAT(icons(), IsEmpty());

    dropBoth();
    ASSERT_TRUE(run("file.save"));
    // These deletions are never saved. The stored record still names both files, so closing with
    // Don't Save must leave both on disk.
    deleteIn(Field::FileAttachments);
    deleteIn(Field::Figure);
    alerts.answer(L"Don't Save");
    ASSERT_TRUE(editors().closeRefWindow(id));
    EXPECT_THAT(storedFiles(), SizeIs(2));

    open(id);
    // Undo brings the icon back while the deletion is unsaved, which works only because the file
    // is still there. The save that follows Redo is what removes the files.
    deleteIn(Field::FileAttachments);
    EXPECT_TRUE(run("edit.undo"));
    EXPECT_THAT(icons(), ElementsAre("paper.pdf"));
    EXPECT_TRUE(run("edit.redo"));
    deleteIn(Field::Figure);
    ASSERT_TRUE(run("file.save"));
    EXPECT_THAT(storedFiles(), IsEmpty());
    // After the save the files are gone, so an Undo would bring back links to nothing.
    EXPECT_FALSE(stateOf("edit.undo").enabled);
    // One alert came from Revert and one from closing the window; the two saves asked nothing.
    EXPECT_THAT(alerts.takeTexts(), SizeIs(2));
}

TEST_F(Attachments, TheFigureIsOnePictureAndIsReplacedOnlyWithConsent)
{
    open(id);
    dropFigures({picture("a.png"), picture("b.png")});
    // This is a PDF under a picture's name. It isn't taken as a figure, so the content counts and
    // not the suffix, and it adds no alert to the one about two pictures.
    dropFigures({pdf("text.png")});
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"only one figure")));
    EXPECT_THAT(storedFiles(), IsEmpty());

    dropFigures({picture("a.png")});
    ASSERT_TRUE(run("file.save"));
    // “No” keeps a.png, the first “Yes” puts c.png in its place, and the second puts d.png in
    // place of c.png. After the save only d.png may remain: neither the saved a.png nor the
    // unsaved c.png leaves a copy behind.
    for (const auto& [answer, file] : {std::pair(L"No", "b.png"), {L"Yes", "c.png"}, {L"Yes", "d.png"}}) {
        alerts.answer(answer);
        dropFigures({picture(file)});
    }
    ASSERT_TRUE(run("file.save"));
    EXPECT_THAT(storedFiles(), ElementsAre("d.png"));

    // The link moves from one field to the other while the file stays the same, so the save must
    // not take d.png for a deleted figure.
    ASSERT_TRUE(run("references.convertFigures"));
    ASSERT_TRUE(run("file.save"));
    EXPECT_THAT(icons(), ElementsAre("d.png"));
    EXPECT_EQ(TextOf(id, Field::Figure), "");
    EXPECT_THAT(storedFiles(), ElementsAre("d.png"));
    // The questions about replacing the figure are still in the list, so only the last text is
    // compared.
    EXPECT_EQ(alerts.takeTexts().back(), L"1 figure was converted to a file attachment.");
}

// At a large font on a small screen the choice to keep a copy goes on in lines, where its one line made the
// panel wider than the screen.
TEST_F(Attachments, TheChoiceOfACopyShowsWholeWithinASmallScreen)
{
    const ApplicationFont large(22);
    QWidget* window = open(id).table().window();
    filePanels.answer(pdf("outside.pdf"), 0, [](const FilePanel& panel) {
        // RunFileDialog() below doesn't return until its dialog closes. The checks are therefore
        // queued first and run inside the dialog's own event loop, and reject() at their end lets
        // it return.
        QTimer::singleShot(0, [] {
            QFileDialog* dialog = nullptr;
            for (QWidget* each : QApplication::topLevelWidgets())
                dialog = each->isVisible() && qobject_cast<QFileDialog*>(each)
                             ? qobject_cast<QFileDialog*>(each)
                             : dialog;
            ASSERT_NE(dialog, nullptr);
            // The layout has to be finished before sizes and positions are read.
            QApplication::processEvents();
            const QRect screen = dialog->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
                << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
            const QCheckBox& copy = *dialog->findChild<QCheckBox*>();
            // A check box has a height for its width only when its text can wrap. The next check
            // makes sure that no wrapped line is cut off.
            EXPECT_TRUE(copy.hasHeightForWidth());
            EXPECT_GE(copy.height(), copy.heightForWidth(copy.width())) << copy.width();
            // The names keep their room first, where the size, type and date took it all.
            const QTreeView& files = *dialog->findChild<QTreeView*>("treeView");
            // Qt's file model reads the folder in the background, so the rows come some time after
            // the dialog is shown.
            ASSERT_TRUE(QTest::qWaitFor([&] { return files.model()->rowCount(files.rootIndex()) > 0; }));
            QApplication::processEvents();
            // QTreeView makes sizeHintForColumn() protected, while its base class has it public,
            // hence the cast.
            const int names = static_cast<const QAbstractItemView&>(files).sizeHintForColumn(0);
            // With names 500 wide in a view of 300, the column must have at least 300; with names
            // 200 wide, at least 200. The columns together fill the view exactly, so nothing has
            // to be scrolled sideways.
            EXPECT_GE(files.columnWidth(0), std::min(names, files.viewport()->width())) << names;
            EXPECT_EQ(files.header()->length(), files.viewport()->width());
            dialog->reject();
        });
        // The list needs a row to measure, so the file is made before the dialog opens and removed
        // once it has closed.
        QFile listed(QDir(panel.folder.qstring()).filePath("A paper whose name the list shows.pdf"));
        ASSERT_TRUE(listed.open(QIODevice::WriteOnly));
        RunFileDialog(panel);
        listed.remove();
    });
    ASSERT_TRUE(run("references.attachFile", window));
}

TEST_F(Attachments, AreChosenInDialogs)
{
    Common::Preferences::bShowEmptyFields = false;
    QWidget* window = open(id).table().window();
    // The panel's accessory is the check box for keeping a copy. Unchecked, the record links to
    // the file where it lies, and the data folder stays empty.
    filePanels.answer(pdf("outside.pdf"), 0, [](const FilePanel& panel) {
        qobject_cast<QCheckBox*>(panel.accessory)->setChecked(false);
    });
    ASSERT_TRUE(run("references.attachFile"));
    EXPECT_THAT(storedFiles(), IsEmpty());
    // The relative link needs the file within the library's data folder, which is why outside.pdf
    // is among the stored files at the end.
    ASSERT_TRUE(run("references.convertPdfLinks"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"1 link was converted to a relative link."));
    std::wstring typeName;
    filePanels.answer(folder / "copy.pdf", 0,
                      [&](const FilePanel& panel) { typeName = panel.types[0].name; });
    ASSERT_TRUE(run("references.saveAttachmentAs"));
    EXPECT_EQ(typeName, L"PDF Files");
    EXPECT_EQ(ContentsOf(folder / "copy.pdf"), ContentsOf(folder / "outside.pdf"));

    inDialog([&](QDialog& dialog) {
        // The folder itself is refused with an alert and the dialog stays open; the picture typed
        // next is taken.
        for (const CPath& typed : {folder.path(), picture("plot.png")}) {
            dialog.findChild<QLineEdit*>()->setText(typed.qstring());
            dialog.accept();
        }
    });
    ASSERT_TRUE(run("references.attachFigure"));
    activate(window);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"no file")));
    EXPECT_EQ(table().selectedField(), Field::Figure);
    ASSERT_TRUE(run("file.save"));
    EXPECT_THAT(storedFiles(), ElementsAre("outside.pdf", "plot.png"));
}

// Qt reads no picture that takes more than 128 MB whole, which a photograph of 48 megapixels passes: such a
// picture is a figure as any other.
TEST_F(Attachments, APhotographOfMorePixelsThanQtReadsWholeIsAFigureAsAnyOther)
{
    QMRefItemTable& rows = open(id).table();
    // storedFiles() lists only PDF and PNG files, so this test goes by the height of the row and
    // not by the stored copy.
    const CPath photo = picture("photo.jpg", {1600, 1200});
    const int bound = QImageReader::allocationLimit();
    // At 4 bytes a pixel, 1600 × 1200 takes 7,680,000 bytes, about 7.3 MB.
    QImageReader::setAllocationLimit(4); // Megabytes, which the photograph's 7.3 pass.
    // The limit holds for the whole process, so it is put back however the test ends; otherwise
    // later tests would read pictures under it.
    const auto restore = qScopeGuard([&] { QImageReader::setAllocationLimit(bound); });
    EXPECT_TRUE(dropFigures({photo}));
    settle();
    EXPECT_EQ(rows.figure().height(), 75); // Its thumbnail's, where an empty field's is 22.
}

TEST_F(Attachments, AreScrolledWhollyIntoViewWhenAdded)
{
    QMRefItemTable& rows = open(id).table();
    // The table is laid out first, so that the scrolling measured below comes from the added file.
    settle();
    filePanels.answer(pdf("paper.pdf"));
    ASSERT_TRUE(run("references.attachFile"));
    settle();
    const QWidget& icons = rows.attachments();
    // The bottom edge of the icons is mapped into the viewport's coordinates: in a viewport 300
    // high it may lie no lower than 300.
    EXPECT_LE(icons.mapTo(rows.viewport(), icons.rect().bottomLeft()).y(), rows.viewport()->height());
}

// A picture that comes into the figure's row while it has the keyboard, pasted or back by Undo or Redo,
// shows whole, where the row grew down out of view.
TEST_F(Attachments, AFigureThatComesIntoItsRowIsScrolledWhollyIntoView)
{
    QMRefItemTable& rows = open(id).table();
    settle();
    const QWidget& figure = rows.figure();
    // Scrolling follows the layout, so events are settled before measuring. bottomLeft() is the
    // last row of pixels, which in a viewport 300 high is at most 299.
    const auto isWhollyShown = [&] {
        settle();
        return figure.mapTo(rows.viewport(), figure.rect().bottomLeft()).y() < rows.viewport()->height();
    };
    ASSERT_TRUE(rows.selectRow(Field::Figure));
    ASSERT_TRUE(isWhollyShown());
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(picture("tall.png", {200, 400}).qstring())});
    // The clipboard takes ownership of the data, so it isn't deleted here.
    QApplication::clipboard()->setMimeData(files);
    ASSERT_TRUE(run("edit.paste"));
    EXPECT_EQ(figure.height(), 100);
    EXPECT_TRUE(isWhollyShown());
    // Undo takes the picture out and the row shrinks again, so Redo has to scroll anew.
    ASSERT_TRUE(run("edit.undo"));
    ASSERT_TRUE(isWhollyShown());
    ASSERT_TRUE(run("edit.redo"));
    EXPECT_TRUE(isWhollyShown());
}

TEST_F(Attachments, DontSaveInQuickEditTakesTheLinksBackWithTheFiles)
{
    quickEdit(id);
    type(Field::Title, "!");
    dropFiles({pdf("paper.pdf")});
    dropFigures({picture("plot.png")});
    alerts.answer(L"Don't Save");
    // Don't Save takes back the files and their links but leaves the typed text in the pane: the
    // save below stores “Tides!” with both attachment fields empty.
    EXPECT_TRUE(editors().saveModifiedRecords(*ListOf({id}), SavePrompt::SaveDiscardOrCancel));
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    EXPECT_THAT(storedFiles(), IsEmpty());
    ASSERT_TRUE(run("file.save"));
    EXPECT_EQ(TextOf(id, Field::Title), "Tides!");
    EXPECT_EQ(TextOf(id, Field::FileAttachments) + TextOf(id, Field::Figure), "");
}

TEST_F(Attachments, CannotBeChangedInAReadOnlyEditor)
{
    open(id);
    dropFiles({pdf("paper.pdf")});
    dropFigures({picture("plot.png")});
    ASSERT_TRUE(run("file.save"));
    // The record is still open in its own window, which leaves the Quick Edit pane read-only.
    // quickEdit() activates the library's window, so the helpers below now work on the pane's
    // table.
    const ReferenceEditor& pane = quickEdit(id);
    for (const Field field : {Field::FileAttachments, Field::Figure}) {
        deleteIn(field);
        EXPECT_FALSE(stateOf("edit.delete").enabled);
    }
    // The drop is turned away as the drag enters, so no copy is made.
    EXPECT_FALSE(dropFiles({pdf("more.pdf")}));
    EXPECT_EQ(pane.record(), RecordOf(id));
}

TEST_F(Attachments, MergeWithThoseStoredFromOutside)
{
    open(id);
    dropFiles({pdf("mine to delete.pdf"), pdf("theirs to delete.pdf")});
    ASSERT_TRUE(run("file.save"));
    // With an icon current, Delete removes that one alone. The editor now holds “theirs to
    // delete.pdf” and “mine.pdf”, unsaved.
    table().selectRow(Field::FileAttachments);
    table().attachments().setCurrentRow(0);
    press(Qt::Key_Delete);
    dropFiles({pdf("mine.pdf")});

    const QMRecord stored = RecordOf(id);
    CStyledString links = stored.GetField(Field::FileAttachments);
    CPdfFieldHelper theirs(*library->getDatabase(), links);
    // The stored links are still the first two, so index 1 is “theirs to delete.pdf”. The outside
    // change leaves “mine to delete.pdf” and “theirs.pdf”.
    ASSERT_TRUE(theirs.DeleteLink(1, links) && theirs.AppendLink(links, stored, pdf("theirs.pdf"), true));
    changeOutside(id, Field::FileAttachments, links);
    // The helper commits its changes to the files only once the record with the new links is
    // stored.
    theirs.CommitChanges(links);

    // Each side's deletion and each side's addition hold: neither deleted link comes back through
    // the other side's copy of the field.
    EXPECT_THAT(icons(), ElementsAre("theirs.pdf", "mine.pdf"));
    ASSERT_TRUE(run("file.save"));
    EXPECT_THAT(storedFiles(), ElementsAre("mine.pdf", "theirs.pdf"));
}

TEST_F(Attachments, AreRenamedToAUsableName)
{
    open(id);
    dropFiles({pdf("paper.pdf"), pdf("other.pdf")});
    ASSERT_TRUE(run("file.save"));
    // No icon is current yet, so there is nothing to rename.
    EXPECT_FALSE(stateOf("references.renameAttachment").enabled);
    table().attachments().setCurrentRow(0);
    // Five names are refused in turn: one with a slash, “paper”, which with its suffix is the
    // present name, one that differs from other.pdf only in case, one with another suffix, and one
    // of 300 characters. The last loses its spaces and gains “.pdf”.
    rename({"a/b.pdf", "paper", "OTHER.pdf", "notes.txt", QString(300, u'x'), " notes "});
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"“a/b.pdf” can't be"), HasSubstr(L"named “paper.pdf”"),
                            HasSubstr(L"named “OTHER.pdf”"), HasSubstr(L"from “.pdf” to “.txt”"),
                            HasSubstr(L"too long")));
    EXPECT_THAT(storedFiles(), ElementsAre("notes.pdf", "other.pdf"));
    // The new name is stored at once, so no change is left to save.
    EXPECT_FALSE(stateOf("file.save").enabled);
    ASSERT_TRUE(run("references.openAttachment"));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(EndsWith("/notes.pdf")));
}

TEST_F(Attachments, AreNotRenamedAfterDontSave)
{
    open(id);
    dropFiles({pdf("first.pdf"), pdf("second.pdf")});
    ASSERT_TRUE(run("file.save"));
    table().selectRow(Field::FileAttachments);
    table().attachments().setCurrentRow(0);
    press(Qt::Key_Delete);
    alerts.answer(L"Don't Save");
    // After the deletion row 0 was second.pdf; with the links back it is first.pdf again. A rename
    // that went on could reach the wrong file, so it is given up.
    rename({"notes"});
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    EXPECT_THAT(storedFiles(), ElementsAre("first.pdf", "second.pdf"));
}

TEST_F(Attachments, AreRenamedAfterTheChosenFields)
{
    open(id);
    dropFiles({pdf("paper.pdf")});
    ASSERT_TRUE(run("file.save"));
    inDialog([](QDialog& dialog) {
        const auto popups = dialog.findChildren<QComboBox*>();
        // Year is chosen twice but counts once: the file becomes 2001.pdf and the preference holds
        // “41 ”, the field's number followed by a space.
        SelectField(*popups[1], Field::Year);
        SelectField(*popups[2], Field::Year);
        dialog.accept();
    });
    ASSERT_TRUE(run("references.renamePdfs"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"1 PDF was renamed."));
    EXPECT_THAT(storedFiles(), ElementsAre("2001.pdf"));
    EXPECT_EQ(Common::Preferences::strPdfManualRenameFields.value(), L"41 ");

    using Dialog = PdfRenameOptionsDialogController;
    // The numbers 0 and 9 give no field and are passed over, while 4 is Author and is kept twice.
    // Text that is no number makes the whole list empty, even with a 4 after it.
    EXPECT_THAT(Dialog::parseFieldSpecString(L"0 4 4 9 "), ElementsAre(Field::Author, Field::Author));
    EXPECT_THAT(Dialog::parseFieldSpecString(L"abc 4 "), IsEmpty());
    EXPECT_EQ(Dialog::buildFieldSpecDisplayText(L"4 41 "), L"Author + \nYear");
}

TEST_F(Attachments, FailuresAreToldAndChangeNothing)
{
    CPdfFieldHelper helper(*library->getDatabase(), {});
    CStyledString links;
    // Too many files at once are refused as a whole, before any is copied.
    EXPECT_FALSE(helper.AppendLinks(links, {}, std::vector(100, pdf("many.pdf"))));
    // Copying stops at the missing file, so never.pdf isn't reached. The result is still true
    // because one link was added. The percent sign must come through unchanged in the alert
    // checked below.
    EXPECT_TRUE(helper.AppendLinks(links, {}, {pdf("100%.pdf"), folder / "missing.pdf", pdf("never.pdf")}));
    EXPECT_THAT(storedFiles(), ElementsAre("100%.pdf"));
    // With one link only index 0 exists. Saving a copy at -1 or 1 raises an alert, while launching
    // there does nothing and says nothing.
    for (const int index : {-1, 1}) {
        helper.SavePdfAs(links, index, folder / "copy.pdf");
        helper.LaunchLink(links, index);
    }
    launches.refuse();
    helper.LaunchLink(links, 0);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"no more than"), HasSubstr(L"Not all"),
                                                HasSubstr(L"could not be copied"),
                                                HasSubstr(L"could not be copied"), EndsWith(L"/100%.pdf")));

    // A copy saved over the open library, or beside it as its log, would take the library's place.
    const CPath libraryFile(library->getDatabase()->GetPath());
    const std::string stored = ContentsOf(libraryFile);
    const CPath log(libraryFile.wide() + L"-wal");
    // The log may not exist, which counts as empty, so the comparison also notices a log that the
    // refused copy created.
    const auto logged = [&] { return log.exists() ? ContentsOf(log) : std::string(); };
    const std::string logBefore = logged();
    for (const CPath& target : {libraryFile, log})
        helper.SavePdfAs(links, 0, target);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"a library that is open"), HasSubstr(L"belongs to")));
    EXPECT_TRUE(logged() == logBefore) << "the library's log was replaced";
    // Copying directly is refused as well, so the library's file doesn't depend on the check in
    // SavePdfAs().
    EXPECT_FALSE(CDir::copy(folder / "100%.pdf", libraryFile, true));
    EXPECT_TRUE(ContentsOf(libraryFile) == stored) << "the library's file was replaced";
}
