#include "desktop/manuscript/QMRTFDocScanController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "gateway/RecordExchange.h"
#include "support/LibreOffice.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QLineEdit>
#include <QTest>

using Category = CScanPaperResults::Category;
using testing::ElementsAre;

TEST_F(ApplicationTest, APaperIsScannedLookedUpAndFormatted)
{
    ILibraryWindow& library = launchWithLibrary();
    for (const auto& [author, title] :
         {std::pair{L"Smith, Jane", L"One"}, {L"Li, Bo", L"Two"}, {L"Li, Wei", L"Three"}})
        StoreXML(*library.getDatabase(), {},
                 MakeRecord({{Field::Author, author}, {Field::Year, L"2001"}, {Field::Title, title}}), false);
    choose("edit.outputStyles", "Author-Date");

    filePanels.answer(folder.write("broken.rtf", "no RTF"));
    choose("tools.formatPaper", "RTF Document Scan...");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"Service Error RTF Scan: Invalid file format"));
    const CPath first = folder.write("first.rtf", R"({\rtf1 \{Smith, 2001\} \{Jones, 1990\} \{Li, 2001\}})");
    filePanels.answer(first);
    choose("tools.formatPaper", "RTF Document Scan...");

    auto* window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    const auto click = [window](const char* button) { window->findChild<QPushButton*>(button)->click(); };
    for (const Category category : {Category::Matched, Category::Unmatched, Category::Ambiguous})
        EXPECT_EQ(window->results().total(category), 1);
    window->findChild<QTableView*>()->selectRow(2);
    click("lookup");
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::Title), ElementsAre("Two", "Three"));

    filePanels.answer(folder.write("second.odt", LibreOffice::Convert(first, "odt")));
    click("scanNext");
    EXPECT_EQ(window->windowTitle(), "first.rtf,second.odt");

    alerts.answer(L"OK");
    filePanels.answer(folder / "formatted.rtf");
    click("format");
    EXPECT_THAT(
        alerts.takeTexts(),
        ElementsAre(L"Found ambiguous citations matching more than one reference. Found unmatched citations. "
                    L"Do you wish to continue formatting anyway?"));
    EXPECT_EQ(filePanels.takePanels().back().name, L"second-Author-Date.odt");
    EXPECT_THAT(ContentsOf(folder / "formatted.rtf"), testing::HasSubstr("(Smith"));

    // Escape closes it as Cancel does, from the list and from a field alike.
    QTest::keyClick(window->findChild<QTableView*>(), Qt::Key_Escape);
    EXPECT_TRUE(AppWindow::openWindows().back() != window);
    EXPECT_TRUE(choose("tools.formatPaper", "second.odt", library.window()));
    window = qobject_cast<QMRTFDocScanController*>(AppWindow::openWindows().back());
    ASSERT_TRUE(window);
    QTest::keyClick(window->findChild<QLineEdit*>(), Qt::Key_Escape);
    EXPECT_TRUE(AppWindow::openWindows().back() != window);
}
