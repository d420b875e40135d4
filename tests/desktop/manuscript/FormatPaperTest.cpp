/*
 * Drives the document scan window from the menu command to the written copies, with small RTF
 * papers whose citations stand in braces. Answers for file panels and alerts are queued before the
 * choice or click that needs them. What was shown is taken afterwards, so each take covers only
 * what came up since the last one. The window is fetched as the newest open one, and its buttons
 * and fields are found by object name or type. The tests cover a whole session, failures in
 * reading and writing, the list of recent papers, and the keyboard.
 */
#include "desktop/manuscript/QMRTFDocScanController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "gateway/RecordExchange.h"
#include "support/LibreOffice.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QLineEdit>
#include <QPushButton>

#include <QTest>
#include <filesystem>

using Category = CScanPaperResults::Category;
using testing::ElementsAre;
using testing::HasSubstr;

TEST_F(ApplicationTest, APaperIsScannedLookedUpAndFormatted)
{
    ILibraryWindow& library = launchWithLibrary();
    // The records decide the three categories: Smith 2001 fits one of them, Li 2001 fits both Bo
    // and Wei, and Jones 1990 fits none.
    for (const auto& [author, title] :
         {std::pair{L"Smith, Jane", L"One"}, {L"Li, Bo", L"Two"}, {L"Li, Wei", L"Three"}})
        StoreXML(*library.getDatabase(), {},
                 MakeRecord({{Field::Author, author}, {Field::Year, L"2001"}, {Field::Title, title}}), false);
    // The style's name comes back at the end, in the file name suggested for the formatted copy.
    choose("edit.outputStyles", "Author-Date");

    // What the file is, which says why it couldn't be read.
    for (const auto& [bytes, why] :
         {std::pair{"no RTF", L"It is neither an RTF file nor an OpenDocument text (.odt)"},
          {"{\\rtf1 {\\b cut", L"It is an RTF file that breaks off before its end"},
          {"PK\x03\x04 no zip", L"It is a zip archive, but not an OpenDocument text"}}) {
        // The same path is written again in each round, so the messages can differ only by what
        // the bytes are.
        const CPath broken = folder.write("broken.rtf", bytes);
        filePanels.answer(broken);
        choose("tools.formatPaper", "RTF Document Scan...");
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(
                                            L"“" + broken.wide() + L"” could not be scanned.\n\n" + why)))
            << bytes;
    }
    // The escaped braces are RTF for literal ones, so the scan sees {Smith, 2001} and the like in
    // the text.
    const CPath first = folder.write("first.rtf", R"({\rtf1 \{Smith, 2001\} \{Jones, 1990\} \{Li, 2001\}})");
    filePanels.answer(first);
    choose("tools.formatPaper", "RTF Document Scan...");

    // The cast gives null if the newest window is another one, and the assertion then ends the
    // test before the pointer is used.
    auto* window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    // The pointer is captured by value, so this goes on clicking in the first window even after
    // the variable is set to another.
    const auto click = [window](const char* button) { window->findChild<QPushButton*>(button)->click(); };
    for (const Category category : {Category::Matched, Category::Unmatched, Category::Ambiguous})
        EXPECT_EQ(window->results().total(category), 1);
    // Row 2 is the third citation, {Li, 2001}. Looking it up has to list both candidates, as the
    // ambiguity is for the user to settle.
    window->findChild<QTableView*>()->selectRow(2);
    click("lookup");
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::Title), ElementsAre("Two", "Three"));

    EXPECT_EQ(window->results().columnCount(), 2) << "a paper alone needs no column of its name";
    // The second paper is the first one converted, so it brings the same three citations in
    // another format.
    filePanels.answer(folder.write("second.odt", LibreOffice::Convert(first, "odt")));
    click("scanNext");
    EXPECT_EQ(window->windowTitle(), "first.rtf,second.odt");
    // Which paper to mend a citation in.
    const auto paperOf = [window](int row) {
        return window->results().index(row, CScanPaperResults::PaperColumn).data().toString();
    };
    EXPECT_EQ(window->results().headerData(CScanPaperResults::PaperColumn, Qt::Horizontal, Qt::DisplayRole),
              "Paper");
    // Rows 0 to 2 are the first paper's citations, so row 3 is the first one of the second paper.
    EXPECT_EQ(paperOf(2), "first.rtf");
    EXPECT_EQ(paperOf(3), "second.odt");

    // Only the first paper's panel gets an answer. The second's is left without one, and serves
    // below to show the name it suggests.
    alerts.answer(L"OK");
    filePanels.answer(folder / "formatted.rtf");
    click("format");
    EXPECT_THAT(
        alerts.takeTexts(),
        ElementsAre(L"Found ambiguous citations matching more than one reference. Found unmatched citations. "
                    L"Do you wish to continue formatting anyway?"));
    // The suggestion is put together from the paper's name, the output style and the paper's own
    // extension.
    EXPECT_EQ(filePanels.takePanels().back().name, L"second-Author-Date.odt");
    EXPECT_THAT(ContentsOf(folder / "formatted.rtf"), testing::HasSubstr("(Smith"));

    // Escape closes it as Cancel does, from the list and from a field alike.
    QTest::keyClick(window->findChild<QTableView*>(), Qt::Key_Escape);
    // Only the address is compared, as the closed window may be deleted by now and must not be
    // used.
    EXPECT_TRUE(AppWindow::openWindows().back() != window);
    // A scanned paper is listed in the menu under its name, and choosing it there opens a new
    // window without a file panel.
    EXPECT_TRUE(choose("tools.formatPaper", "second.odt", library.window()));
    window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    QTest::keyClick(window->findChild<QLineEdit*>(), Qt::Key_Escape);
    EXPECT_TRUE(AppWindow::openWindows().back() != window);
}

// A failure names the paper, or the copy, that it befell: the engine's message doesn't, and a batch has
// several.
TEST_F(ApplicationTest, AFailureWithAPaperOfTheBatchNamesIt)
{
    launchWithLibrary();
    const CPath first = folder.write("first.rtf", R"({\rtf1 \{Smith, 2001\}})");
    const CPath second = folder.write("second.rtf", R"({\rtf1 \{Jones, 1990\}})");
    filePanels.answer(first);
    choose("tools.formatPaper", "RTF Document Scan...");
    auto* window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    const auto click = [window](const char* button) { window->findChild<QPushButton*>(button)->click(); };
    filePanels.answer(second);
    click("scanNext");
    // Drops the panels of the two scans, so that the checks below see only those that formatting
    // opens.
    filePanels.takePanels();

    // The file goes while the window still lists its citations, so scanning again fails on the
    // second paper and not on the first.
    std::filesystem::remove(second.utf8());
    click("rescan");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"“" + second.wide() +
                            L"” could not be scanned again.\n\n"
                            L"Service Error RTF Scan: File Error reading or writing file"));
    EXPECT_EQ(window->results().rowCount(), 2) << "the batch stays as it was";

    // Nor does formatting go on with a batch that can't be read.
    click("format");
    // The papers are read before anything is asked: the one alert is the failure, and no panel for
    // a copy follows.
    EXPECT_THAT(alerts.takeTexts(), testing::SizeIs(1));
    EXPECT_THAT(filePanels.takePanels(), testing::IsEmpty());

    // With the paper back the batch can be read, and the failure moves on to writing, since no
    // folder "gone" was made.
    folder.write("second.rtf", R"({\rtf1 \{Jones, 1990\}})");
    const CPath nowhere = folder / "gone" / "first-formatted.rtf";
    alerts.answer(L"OK");
    filePanels.answer(nowhere);
    click("format");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::HasSubstr(L"Found unmatched citations."),
                            L"The formatted copy of “first.rtf” could not be written to “" + nowhere.wide() +
                                L"”.\n\nService Error RTF Scan: File Error reading or writing file"));
    EXPECT_THAT(filePanels.takePanels(), testing::SizeIs(1)) << "the second paper is left";
}

TEST_F(ApplicationTest, RecentPapersOfOneNameAreToldApartByTheirPaths)
{
    ILibraryWindow& library = launchWithLibrary();
    const CPath draft = folder.write("draft/paper.rtf", R"({\rtf1 Text})");
    const CPath final = folder.write("final/paper.rtf", R"({\rtf1 Text})");
    const CPath notes = folder.write("notes.rtf", R"({\rtf1 Text})");
    // Each window is closed before the next scan, so the newest window is the one just opened.
    for (const CPath& paper : {draft, final, notes}) {
        filePanels.answer(paper);
        choose("tools.formatPaper", "RTF Document Scan...", library.window());
        AppWindow::openWindows().back()->close();
    }
    EXPECT_TRUE(choose("tools.formatPaper", "notes.rtf", library.window()));
    AppWindow::openWindows().back()->close();
    // The two papers called paper.rtf are listed by their full paths, while notes.rtf, the only
    // one of its name, keeps the short form. No entry is left that reads just "paper.rtf", so the
    // last choice finds nothing.
    EXPECT_TRUE(choose("tools.formatPaper", draft.qstring(), library.window()));
    EXPECT_EQ(AppWindow::openWindows().back()->windowTitle(), "paper.rtf");
    EXPECT_FALSE(choose("tools.formatPaper", "paper.rtf", library.window()));
}

// A line break or a tab typed in a citation would cut its row short, as "Rossi,…".
TEST_F(ApplicationTest, ACitationOverSeveralLinesIsListedOnOne)
{
    launchWithLibrary();
    // The space after \line and \tab ends the control word and is no text. The break or tab is
    // thus all that stands between the comma and the year, and the list shows one space for it.
    filePanels.answer(folder.write("lines.rtf", R"({\rtf1 \{Rossi,\line 2015\} \{Li,\tab 2001\}})"));
    choose("tools.formatPaper", "RTF Document Scan...");
    auto* window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    const CScanPaperResults& results = window->results();
    ASSERT_EQ(results.rowCount(), 2);
    EXPECT_EQ(results.index(0, CScanPaperResults::CitationColumn).data().toString(), "Rossi, 2015");
    EXPECT_EQ(results.index(1, CScanPaperResults::CitationColumn).data().toString(), "Li, 2001");
}

// Its temporary citations would be gone, and with them the way to format it again.
TEST_F(ApplicationTest, TheFormattedCopyIsNeverWrittenOverAPaperOfTheBatch)
{
    launchWithLibrary();
    const CPath first = folder.write("first.rtf", R"({\rtf1 \{Smith, 2001\}})");
    const CPath second = folder.write("second.rtf", R"({\rtf1 \{Jones, 1990\}})");
    filePanels.answer(first);
    choose("tools.formatPaper", "RTF Document Scan...");
    auto* window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    filePanels.answer(second);
    window->findChild<QPushButton*>("scanNext")->click();
    filePanels.takePanels();

    // The answers are used in order. OK accepts the unmatched citations and Replace accepts
    // overwriting second.rtf, which is refused all the same. The panel then comes again for the
    // first paper and gets first-copy.rtf; the third panel, for the second paper, has no answer.
    alerts.answer(L"OK");
    alerts.answer(L"Replace");
    filePanels.answer(second);
    filePanels.answer(folder / "first-copy.rtf");
    window->findChild<QPushButton*>("format")->click();
    EXPECT_THAT(
        alerts.takeTexts(),
        ElementsAre(HasSubstr(L"Found unmatched citations."), HasSubstr(L"Do you want to replace it?"),
                    L"“second.rtf” is a paper that is being formatted: its temporary citations would be "
                    L"lost. Choose another name for the formatted copy."));
    EXPECT_THAT(filePanels.takePanels(), testing::SizeIs(3)) << "the first paper's twice, then the second's";
    EXPECT_EQ(ContentsOf(second), R"({\rtf1 \{Jones, 1990\}})");
    // Smith, 2001 matches nothing in this library, so the copy keeps the citation as it was typed.
    EXPECT_THAT(ContentsOf(folder / "first-copy.rtf"), HasSubstr("Smith, 2001"));
}

// Return presses Format, the window's default button, from the list and from the start number, as in a
// dialog; but not with a start number that was out of range and has just been put right.
TEST_F(ApplicationTest, ReturnFormatsThePapers)
{
    launchWithLibrary();
    filePanels.answer(folder.write("paper.rtf", R"({\rtf1 \{Smith, 2001\}})"));
    choose("tools.formatPaper", "RTF Document Scan...");
    auto* window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    filePanels.takePanels();
    auto* start = window->findChild<QLineEdit*>();

    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "5000");
    // 5000 is above the limit of 1000, so this Return only brings the alert and puts the 1 back.
    // No panel may follow, or the papers would be numbered from a start that the user didn't
    // enter.
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"Please enter an integer between 0 and 1000."));
    EXPECT_EQ(start->text(), "1");
    EXPECT_THAT(filePanels.takePanels(), testing::IsEmpty());
    // After the number that the batch had as a paper joined it.
    start->setText("5");
    // Adding a paper takes over the 5, so a refused number now falls back to that and not to the 1
    // the window opened with.
    filePanels.answer(folder.write("second.rtf", R"({\rtf1 \{Jones, 1990\}})"));
    window->findChild<QPushButton*>("scanNext")->click();
    filePanels.takePanels();
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "5000");
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"Please enter an integer between 0 and 1000."));
    EXPECT_EQ(start->text(), "5");

    // The list's type is spelled out because the two pointers are of different classes, from which
    // a plain braced list can't be deduced.
    for (QWidget* focus : std::initializer_list<QWidget*>{start, window->findChild<QTableView*>()}) {
        focus->setFocus();
        alerts.answer(L"OK");
        filePanels.answer(folder / "formatted.rtf");
        filePanels.answer(folder / "formatted-second.rtf");
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Found unmatched citations.")));
        EXPECT_THAT(filePanels.takePanels(), testing::SizeIs(2));
        EXPECT_THAT(ContentsOf(folder / "formatted.rtf"), HasSubstr("Smith, 2001"));
        // Without the removal the second round would meet existing files and be asked about
        // replacing them, and the check of the contents could pass on the old copy.
        for (const char* formatted : {"formatted.rtf", "formatted-second.rtf"})
            std::filesystem::remove((folder / formatted).native());
    }
}
