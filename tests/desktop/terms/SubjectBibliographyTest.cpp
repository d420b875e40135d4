/*
 * Checks the subject bibliography from end to end: terms are gathered from the references' fields,
 * chosen in a dialog, then written out as headings with their references below. One
 * SubjectBibController carries the state through this, since its record source, fields, settings,
 * terms and output style are what the dialogs, the page cutter and the window work from. The order
 * of calls matters: a record source and fields first, then GatherTerms, then SelectTerms by
 * position in the gathered order, then a window or pages built from the result. Dialogs that a
 * command or button opens are handled by callbacks registered before the step that opens them.
 * Expected counts and row numbers build on the four references that the fixture stores, so a
 * change there shifts many of them.
 */
#include "bibstyle/StyleFile.h"
#include "desktop/content/StylePopup.h"
#include "desktop/content/manager/ContentPicker.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/shell/sorting/QMSortOptionsDialogController.h"
#include "desktop/styleeditor/pages/StyleSortOrders.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "desktop/terms/subject/CProgressiveDS.h"
#include "desktop/terms/subject/QMSelectTermsController.h"
#include "desktop/terms/subject/QMSubjBibSetupController.h"
#include "desktop/terms/subject/QMSubjectBibliographyController.h"
#include "desktop/terms/subject/QMSubjectFieldsController.h"
#include "desktop/terms/subject/SubjectBibController.h"
#include "desktop/terms/subject/SubjectBibliographyPages.h"
#include "desktop/terms/subject/SubjectBibliographyView.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/text/Utf8.h"
#include "gateway/RecordExchange.h"
#include "support/LibreOffice.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gmock/gmock.h>

#include <numeric>

using testing::ElementsAre, testing::HasSubstr, testing::Not;

namespace {

// Gives each test a running application, a library of four references and a controller set to
// gather from Keywords. GoogleTest builds a new fixture for each TEST_F, so terms, settings and
// styles changed on the controller don't reach the next test through it.
class SubjectBibliography : public ApplicationTest {
protected:
    void SetUp() override
    {
        // The four keyword fields yield three terms: mice in two references, smith in three and
        // zebra in one. "Smith; mice" and "Smith\rzebra" hold two terms apiece, one split at the
        // semicolon and the other at the carriage return. The author is the same in all four,
        // which a later test relies on.
        library = &launchWithLibrary();
        for (const wchar_t* keywords : {L"smith", L"Smith; mice", L"Smith\rzebra", L"mice"})
            StoreXML(*library->getDatabase(), {},
                     MakeRecord(
                         {{Field::Keywords, keywords}, {Field::Author, L"Li, B."}, {Field::Title, keywords}}),
                     false);
        CBasePtr<OVServices::IRecordList> all;
        FailOnError(library->getDatabase()->GetAllRecords(all));
        // A source and at least one field are set here, but nothing is gathered yet: a test calls
        // GatherTerms itself, after adding references or changing the fields.
        controller.setRecordSource(all);
        controller.chosenFields = {Field::Keywords};
        controller.settings.othersSeparate = true;
    }

    // The terms of every reference stored since the library opened.
    void gatherAll()
    {
        // SetUp's list was fetched when the library held four references. Fetching it again and
        // handing it over before gathering is what brings in those a test has stored since.
        CBasePtr<OVServices::IRecordList> all;
        FailOnError(library->getDatabase()->GetAllRecords(all));
        controller.setRecordSource(all);
        controller.GatherTerms();
    }

    // Keeps the controller's present order, so that a test can check sorting as well as content.
    // The text is widened from UTF-8 and paired with the number of references that have the term.
    std::vector<std::pair<std::wstring, int>> terms()
    {
        std::vector<std::pair<std::wstring, int>> all;
        for (const termCriteria& term : controller.terms())
            all.emplace_back(Common::UTF8ToWide(term.displayText), term.recordCount());
        return all;
    }

    // Points at the window that launchWithLibrary returns by reference; the fixture doesn't own
    // it. SetUp fills it in before a test's body runs.
    ILibraryWindow* library = nullptr;
    SubjectBibController controller;
};

} // namespace

TEST_F(SubjectBibliography, TermsAreNormalisedAndMergedWhateverTheirCase)
{
    // Display text keeps its case, while the key is in capitals, so smith and Smith meet under one
    // key. Spaces at the ends go and runs of them shrink to one; a leading mark such as # or ( is
    // dropped, but the closing bracket of "(b)" stays. A term of digits alone gets a key padded
    // with zeros to twenty places, so that comparing keys as text puts 9 before 12; "12a" isn't
    // padded.
    const struct {
        const wchar_t* item;
        const wchar_t *display, *key;
    } cases[] = {
        {L"  the  big sea ", L"the big sea", L"THE BIG SEA"},
        {L"#1 item", L"1 item", L"1 ITEM"},
        {L"(b)", L"b)", L"B)"},
        {L"!!!", L"", L"00000000000000000000"},
        {L"12", L"12", L"00000000000000000012"},
        {L"12a", L"12a", L"12A"},
    };
    for (const auto& [item, display, key] : cases) {
        termCriteria term{.displayText = Common::ToUTF8(item)};
        term.Normalize();
        EXPECT_EQ(term.displayText, Common::ToUTF8(display)) << item;
        EXPECT_EQ(term.sortKey, Common::ToUTF8(key)) << item;
    }
    // A tab inside a term becomes a semicolon and a space.
    std::wstring broken = L"Big\tsea";
    termCriteria::RemoveInternalLineBreaks(broken);
    EXPECT_EQ(broken, L"Big; sea");
    // ^t becomes a tab and ^p a carriage return, while an unknown code such as ^x passes through
    // with its caret.
    EXPECT_EQ(SubjectBibController::ParseFormatSymbolics(L"^t^p^x"), L"\t\r^x");

    // Gathering leaves the terms in the order of their keys. The merged term is shown as smith
    // although two of its three references write Smith.
    controller.GatherTerms();
    EXPECT_THAT(terms(),
                ElementsAre(std::pair{std::wstring(L"mice"), 2}, std::pair{std::wstring(L"smith"), 3},
                            std::pair{std::wstring(L"zebra"), 1}));
    // The first toggle on the count column sorts upwards, so zebra with one reference leads; the
    // second turns the order round and smith with three leads.
    controller.ToggleSortTerms(1);
    EXPECT_EQ(terms().front().second, 1);
    controller.ToggleSortTerms(1);
    EXPECT_EQ(terms().front().second, 3);

    // Gathering again replaces the terms instead of adding to them: the keywords are gone, and the
    // one author has all four references. "Li, B." also shows that a comma doesn't split a name.
    controller.chosenFields = {Field::Author};
    controller.GatherTerms();
    EXPECT_THAT(terms(), ElementsAre(std::pair{std::wstring(L"Li, B."), 4}));
}

TEST_F(SubjectBibliography, TheTermsToChooseCountTheirReferencesAsTheLibraryCountsThem)
{
    // Each with a term of its own as well, more than the gathering's first table holds, met out of order.
    for (int i = 0; i < 1000; ++i) {
        // 7919 shares no factor with 1000, so the remainders run through 0 to 999 once each, in
        // scattered order: i = 1 gives term 1919 and i = 2 gives term 1838. The numbers thus have
        // four digits throughout, and their order as text is their order as numbers.
        const std::wstring own = L"term " + std::to_wstring(1000 + i * 7919 % 1000);
        StoreXML(*library->getDatabase(), {}, MakeRecord({{Field::Keywords, L"mice\r" + own}}), false);
    }
    gatherAll();
    // The dialog is built after the gathering, from the terms that the controller then holds.
    QMSelectTermsController choice(controller, nullptr);
    const QAbstractItemModel& model = *choice.table().model();
    EXPECT_EQ(model.index(0, 0).data().toString(), "mice");
    // The two references from SetUp and the thousand added here make 1,002, shown with a thousands
    // separator.
    EXPECT_EQ(model.index(0, 1).data().toString(), "1,002");
    // A thousand new terms beside mice, smith and zebra. Mice and smith take rows 0 and 1, the
    // numbered terms rows 2 to 1001, and zebra row 1002.
    ASSERT_EQ(model.rowCount(), 1003);
    EXPECT_EQ(model.index(2, 0).data().toString(), "term 1000");
    EXPECT_EQ(model.index(1001, 0).data().toString(), "term 1999");
    EXPECT_EQ(model.index(1001, 1).data().toString(), "1");
    EXPECT_EQ(model.index(1002, 0).data().toString(), "zebra");
    // Row 2 holds term 1000, hence 998 + row. ASSERT stops at the first wrong row, where EXPECT
    // could report a thousand.
    for (int row = 2; row < 1002; ++row)
        ASSERT_EQ(model.index(row, 0).data().toString(), QString("term %1").arg(998 + row));
}

// The terms to choose open as wide as they need, where the screen has room, and else as wide as the screen,
// scrolling sideways, after a sort too: none is cut short.
TEST_F(SubjectBibliography, TheTermsToChooseAreShownWhole)
{
    const QString term = "programmed cell death in the developing mammalian nervous system";
    const QString longer = term + " under oxidative stress, with notes on the permeability of mitochondria";
    // The library keeps what the first pass stored, so the second dialog lists both terms and the
    // longer one decides the width.
    for (const auto& [text, fits] : {std::pair{term, true}, std::pair{longer, false}}) {
        SCOPED_TRACE(text.toStdString());
        StoreXML(*library->getDatabase(), {}, MakeRecord({{Field::Keywords, text.toStdWString()}}), false);
        gatherAll();
        QMSelectTermsController choice(controller, nullptr);
        // Measured before show(), because the width is later compared exactly with what the dialog
        // took when it was sized.
        const int room = RoomOnScreen(choice).width(); // It is given its size before it shows.
        choice.show();
        QApplication::processEvents();
        QTableView& table = choice.table();
        const QHeaderView& header = *table.horizontalHeader();
        // What the item view leaves free on both sides of a cell's text: the style's focus frame
        // margin and one pixel more, twice. Without it a column as wide as the bare text would
        // pass and still cut the text short.
        const int margin =
            2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
        // The first pass checks the order in which the dialog opens, then sorts by count; the
        // second checks the widths after that sort. The closing sort by term in the second pass
        // isn't checked.
        for (const int sortedBy : {0, 1}) {
            EXPECT_GE(header.sectionSize(0), table.fontMetrics().horizontalAdvance(text) + margin);
            // Both comparisons work in two directions. The short term must leave no sideways
            // scrolling and a dialog narrower than the screen's room; the long one must overflow
            // the viewport, with the dialog exactly as wide as the room.
            EXPECT_EQ(header.length() <= table.viewport()->width(), fits);
            EXPECT_EQ(choice.width() == room, !fits);
            table.model()->sort(sortedBy == 0 ? 1 : 0);
            QApplication::processEvents();
        }
    }
}

// Qt measures the rows in view and some hundreds more: a term far down the list, as the widest of many often
// is, is shown whole too.
TEST_F(SubjectBibliography, ATermFarDownTheListIsShownWhole)
{
    // Starts with zebra so that it sorts behind the two thousand numbered terms, and is longer
    // than any of them so that it decides the column's width.
    const QString widest = "zebra finches learn the songs of a tutor in their first months, and keep them";
    std::wstring keywords;
    for (int i = 0; i < 2000; ++i)
        keywords += L"term " + std::to_wstring(1000 + i) + L"\r";
    // One reference carries all 2,001 keywords, parted by carriage returns.
    StoreXML(*library->getDatabase(), {}, MakeRecord({{Field::Keywords, keywords + widest.toStdWString()}}),
             false);
    gatherAll();
    QMSelectTermsController choice(controller, nullptr);
    choice.show();
    QApplication::processEvents();
    QTableView& table = choice.table();
    // Looked up by its whole text and not by a fixed row. One exact match also shows that the
    // comma inside the term didn't split it.
    const QModelIndexList found =
        table.model()->match(table.model()->index(0, 0), Qt::DisplayRole, widest, 1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Guards the test itself: if the term sorted near the top, the rows that Qt measures would
    // include it and the width would prove nothing.
    ASSERT_GT(found.front().row(), 1500);
    const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
    EXPECT_GE(table.horizontalHeader()->sectionSize(0),
              table.fontMetrics().horizontalAdvance(widest) + margin);
    EXPECT_LE(table.horizontalHeader()->length(), table.viewport()->width()) << "the dialog opens as wide";
}

// The terms paint themselves from their selection's ranges, for speed with a scattered selection: pixel for
// pixel as a table would, its grid too.
TEST_F(SubjectBibliography, PaintsTheTermsToChooseAsATableWould)
{
    // Terms 10 to 49 fill rows 2 to 41, between smith in row 1 and zebra in row 42, which gives
    // rows enough to scroll.
    for (int i = 0; i < 40; ++i)
        StoreXML(*library->getDatabase(), {},
                 MakeRecord({{Field::Keywords, L"term " + std::to_wstring(10 + i)}}), false);
    gatherAll();
    QMSelectTermsController choice(controller, nullptr);
    choice.show();
    QTableView& table = choice.table();
    // A mix of shapes: a run of three rows, single rows, a pair, and the very last row, which is
    // zebra.
    for (const int row : {1, 2, 3, 7, 12, 13, 20, 42})
        table.selectionModel()->select(table.model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row, the one that gets the focus frame, and leaves the scattered
    // selection alone. Row 12 lies within a selected pair, so frame and selection are painted
    // together.
    table.selectionModel()->setCurrentIndex(table.model()->index(12, 0), QItemSelectionModel::NoUpdate);
    table.verticalScrollBar()->setValue(3);

    QTableView plain(&choice); // Of the same window, so that both are active or neither.
    // Model and selection model are shared, so both tables show the same texts, selected rows and
    // current row, and can differ only in how they are laid out and painted. The settings that
    // follow remove differences of layout: header, row height, wrapping, scroll bars and column
    // widths.
    plain.setModel(table.model());
    plain.setSelectionModel(table.selectionModel());
    plain.verticalHeader()->hide();
    plain.verticalHeader()->setDefaultSectionSize(table.rowHeight(0));
    plain.setWordWrap(false);
    plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const int column : {0, 1})
        plain.setColumnWidth(column, table.columnWidth(column));
    plain.show();
    // Frames and headers can take a different share of the two widgets, so the outer size is
    // corrected by the difference between the viewports. This comes after show(), and the scroll
    // position after this, since the range of a scroll bar depends on the viewport's size.
    plain.resize(plain.size() + table.viewport()->size() - plain.viewport()->size());
    plain.verticalScrollBar()->setValue(table.verticalScrollBar()->value());
    ASSERT_EQ(plain.viewport()->size(), table.viewport()->size());

    // With the focus given by the keyboard, which is when it is drawn.
    choice.activateWindow();
    // Palette and focus frame depend on whether the window is active, so the images are taken once
    // it is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&choice));
    // Gives the focus to the second argument, which may be the view itself or another widget, and
    // returns the view's viewport as an image. The reason is Tab because styles may draw the focus
    // frame only for focus that came from the keyboard.
    const auto shown = [](QTableView& view, QWidget& focus) {
        focus.setFocus(Qt::TabFocusReason);
        return view.viewport()->grab().toImage();
    };
    EXPECT_EQ(shown(table, table), shown(plain, plain)) << "the terms have the keyboard";
    EXPECT_EQ(shown(table, choice.okButton()), shown(plain, choice.okButton())) << "the terms don't have it";
    // Set on the dialog, the direction passes down to both tables, as neither has one of its own.
    choice.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(shown(table, table), shown(plain, plain)) << "from right to left";
}

TEST_F(SubjectBibliography, SortingTheTermsToChooseKeepsTheUsersSelection)
{
    controller.GatherTerms();
    QMSelectTermsController choice(controller, nullptr);
    choice.show();
    QTableView& table = choice.table();
    // Collected by text because row numbers change with a sort, and put in order because
    // selectedRows() promises none.
    const auto selectedTerms = [&] {
        std::vector<QString> texts;
        for (const QModelIndex& index : table.selectionModel()->selectedRows())
            texts.push_back(index.data().toString());
        std::ranges::sort(texts);
        return texts;
    };
    // In the gathered order row 2 is zebra, after mice and smith.
    table.selectRow(2);
    ASSERT_THAT(selectedTerms(), ElementsAre("zebra"));
    QHeaderView& header = *table.horizontalHeader();
    // A real click on the header, four pixels inside the count column, so that the view's own
    // handling of sorting is exercised and not just the model's.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, {header.sectionViewportPosition(1) + 4, 4});
    EXPECT_EQ(table.model()->index(0, 0).data().toString(), "zebra") << "the fewest references first";
    EXPECT_THAT(selectedTerms(), ElementsAre("zebra"));
    EXPECT_EQ(choice.countText().text(), "1 term chosen");

    // Sorted by count the rows are zebra, mice, smith, so row 1 is now mice. Select without Clear
    // adds it to zebra.
    table.selectionModel()->select(table.model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, {header.sectionViewportPosition(0) + 4, 4});
    EXPECT_THAT(selectedTerms(), ElementsAre("mice", "zebra"));
    // OK hands the choice back as the selected flag of the controller's terms. The comparison is
    // by text in any order, so it shows that the right terms were marked even though rows moved
    // between choosing and accepting.
    choice.okButton().click();
    std::vector<std::wstring> chosen;
    for (const termCriteria& term : controller.terms()) {
        if (term.selected)
            chosen.push_back(Common::UTF8ToWide(term.displayText));
    }
    EXPECT_THAT(chosen, testing::UnorderedElementsAre(L"mice", L"zebra"));
}

// Each takes some seconds for 100,000 references, and a bar alone doesn't say which of them it is.
TEST_F(SubjectBibliography, ItsProgressSaysWhatItIsDoing)
{
    // A delay of zero lets the progress show even for work as short as four references. The object
    // stays alive to the end of the test and so covers both steps.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    QStringList prompts;
    // Gathers the text of the labels that have one; a label left empty would otherwise add a blank
    // entry to the exact list compared at the end.
    const auto readPrompt = [&](QDialog& window) {
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                prompts.push_back(label->text());
        }
    };
    {
        // The reader lives in a block of its own, one for the gathering and one for the saving.
        const OnceProgressShows read(readPrompt);
        controller.GatherTerms();
    }
    controller.SelectTerms({0, 1, 2});
    // Built between the two readers, outside both blocks, so the list is meant to hold just the
    // prompts of gathering and of saving.
    QMSubjectBibliographyController window(controller, "Test.qmk", nullptr);
    {
        const OnceProgressShows read(readPrompt);
        ASSERT_TRUE(window.saveAs(folder.path().qstring() + "/subject.rtf", 0));
    }
    EXPECT_THAT(prompts, ElementsAre("Gathering the terms of the references...",
                                     "Writing the subject bibliography..."));
}

TEST_F(SubjectBibliography, EachTermHeadsItsReferencesNumberedOnFromTermToTerm)
{
    controller.GatherTerms();
    // Positions in the gathered order: 1 is smith and 2 is zebra; mice at 0 stays out.
    controller.SelectTerms({1, 2});
    ASSERT_TRUE(controller.SetOutputStyle(L"Vancouver", false));
    // With this off the numbers run on across terms: smith's three references take 1 to 3 and
    // zebra's one is number 4. The heading "zebra\t(1)" is therefore followed by "4." below.
    controller.settings.recycleNumbering = false;
    QMSubjectBibliographyController window(controller, "Test.qmk", nullptr);
    const QString text = window.textView().toPlainText();
    EXPECT_TRUE(text.startsWith("REFERENCE LIST:")) << text.toStdString();
    EXPECT_THAT(text.toStdString(), HasSubstr("smith\t(3)"));
    EXPECT_THAT(text.toStdString(), HasSubstr("zebra\t(1)\n\n4.\t"));
    // A heading is made of two runs, the term in bold and its count in normal weight, so they are
    // looked up separately.
    const QTextCursor term = window.textView().document()->find("smith");
    EXPECT_EQ(term.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(window.textView().document()->find("(3)").charFormat().fontWeight(), QFont::Normal);
    // Every heading is laid out as the first, whatever paragraphs the references before it took.
    const QTextBlock second = window.textView().document()->find(QRegularExpression("^zebra")).block();
    // A search without a hit gives an invalid block, whose default formats would make the
    // comparisons below meaningless. The pattern is anchored because references carry their
    // keywords as titles, and zebra can occur in one of those too.
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(second.blockFormat().bottomMargin(), term.block().blockFormat().bottomMargin());
    EXPECT_EQ(second.blockFormat().leftMargin(), term.block().blockFormat().leftMargin());

    // A file of each kind holds the same.
    for (const auto& [type, name] : {std::pair{1, "out.txt"}, {0, "out.rtf"}, {2, "out.htm"}}) {
        // The number picks the format: 1 is plain text, 0 is RTF and 2 is HTML.
        ASSERT_TRUE(window.saveAs((folder / name).qstring(), type)) << name;
    }
    const std::string saved = ContentsOf(folder / "out.txt");
    EXPECT_THAT(saved, HasSubstr("smith\t(3)"));
    EXPECT_THAT(saved, HasSubstr("4.\t"));
    EXPECT_THAT(ContentsOf(folder / "out.htm"), HasSubstr("zebra"));
    {
        // The writer has a block of its own because it finishes the file when it is destroyed, and
        // pdftotext has to read a finished file.
        QPdfWriter pdf((folder / "out.pdf").qstring());
        ASSERT_TRUE(window.printTo(pdf));
    }
    QProcess reader;
    // The dash makes pdftotext write to standard output, from where the test reads it.
    reader.start("pdftotext", {(folder / "out.pdf").qstring(), "-"});
    ASSERT_TRUE(reader.waitForFinished());
    const QString printed = QString::fromUtf8(reader.readAll());
    EXPECT_TRUE(printed.contains("REFERENCE LIST:")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("zebra")) << printed.toStdString();
    // Read back through LibreOffice, so the RTF is judged by what another program makes of it.
    const CStyledString read = LibreOffice::Read(folder / "out.rtf");
    EXPECT_THAT(read.text(), HasSubstr(L"zebra\t(1)"));

    // Another style goes into the same file, and is what the references are written in.
    ASSERT_TRUE(controller.SetOutputStyle(L"Author-Date", false));
    // The window is asked to write its text again after the controller's style has changed.
    // Author-Date doesn't number its references, so "4." with its tab must be gone.
    window.regenerate();
    EXPECT_THAT(window.textView().toPlainText().toStdString(), Not(HasSubstr("4.\t")));
}

// Each paragraph's text and formats, and those of its runs.
struct Paragraph {
    QString text;
    QTextBlockFormat format;
    std::vector<std::pair<QString, QTextCharFormat>> runs;
    // Compares member by member, formats included, so two paragraphs with the same words but
    // another margin or weight are unequal.
    bool operator==(const Paragraph&) const = default;
};

// Walks the blocks in document order and, within each, the fragments, which are stretches of text
// in one character format. An empty block still gives a paragraph, one without runs, so blank
// lines count in the comparison.
std::vector<Paragraph> ParagraphsOf(const QTextDocument& document)
{
    std::vector<Paragraph> paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Paragraph& paragraph = paragraphs.emplace_back(block.text(), block.blockFormat());
        for (auto run = block.begin(); !run.atEnd(); ++run)
            paragraph.runs.emplace_back(run.fragment().text(), run.fragment().charFormat());
    }
    return paragraphs;
}

TEST_F(SubjectBibliography, ThePagesShownAreTheWholeTextCutUp)
{
    // Terms of one reference to many, over several pages.
    for (int i = 0; i < 150; ++i) {
        // "common" is in all 150 references, k0 to k36 in four or five each, and "rare" in three,
        // for i = 0, 50 and 100. With mice, smith and zebra from SetUp that makes 42 terms.
        const std::wstring keywords =
            L"common\rk" + std::to_wstring(i % 37) + (i % 50 == 0 ? L"\rrare" : L"");
        StoreXML(*library->getDatabase(), {},
                 MakeRecord({{Field::Keywords, keywords},
                             {Field::Author, L"Li, B."},
                             {Field::Year, std::to_wstring(1990 + i % 3)},
                             {Field::Title, L"Work " + std::to_wstring(i)}}),
                 false);
    }
    gatherAll();
    // Fills the vector with 0, 1, 2 and so on, the positions of all the terms.
    std::vector<int> everyOne(controller.terms().size());
    std::iota(everyOne.begin(), everyOne.end(), 0);
    controller.SelectTerms(everyOne);
    controller.settings.recycleNumbering = false;
    controller.settings.listOfRecords = true;
    // One style with numbers and one without. Numbers are the harder case, because a page laid out
    // alone has to start from the number that the pages before it reached.
    for (const wchar_t* style : {L"Vancouver", L"Author-Date"}) {
        ASSERT_TRUE(controller.SetOutputStyle(style, false));
        QTextDocument whole;
        // The text starts from the layout's own font, with a size below 6 raised to 6.
        whole.setDefaultFont(
            QFont(QString::fromStdWString(std::wstring(controller.GetPageLayout().defaultFont.font.text())),
                  std::max<int>(controller.GetPageLayout().defaultFont.size, 6)));
        {
            DocumentStream stream(whole);
            // Writes the whole bibliography into one document: Begin and then each DoNext tell
            // whether more is to come. The stream and its source end with this block, before the
            // document is read.
            CProgressiveDS source(controller, nullptr);
            for (bool more = source.Begin(stream); more;)
                more = source.DoNext(stream);
        }
        const std::vector<Paragraph> expected = ParagraphsOf(whole);
        SubjectBibliographyPages pages(controller);
        // Needed below as well, where a paragraph of the page with index 2 is scrolled to.
        ASSERT_GT(pages.pageCount(), 2) << "A test of several pages";
        // The pages are put together again in two ways: one at a time, and in windows of up to
        // three. With eight pages the windows are 0 to 2, 3 to 5 and 6 to 7, the last cut off by
        // std::min.
        std::vector<Paragraph> alone, inThrees;
        for (int page = 0; page < pages.pageCount(); ++page) {
            std::ranges::copy(ParagraphsOf(*pages.show(page, page).document), std::back_inserter(alone));
            if (page % 3 == 0) {
                const auto& shown = pages.show(page, std::min(page + 2, pages.pageCount() - 1));
                std::ranges::copy(ParagraphsOf(*shown.document), std::back_inserter(inThrees));
                // pageBlocks gives the block at which each shown page starts within the document
                // shown, and firstParagraph the same place counted in the whole text. Both must
                // lead to the same words.
                for (int i = 0; i < static_cast<int>(shown.pageBlocks.size()); ++i)
                    EXPECT_EQ(shown.document->findBlockByNumber(shown.pageBlocks[i]).text(),
                              expected[pages.firstParagraph(page + i)].text);
            }
        }
        EXPECT_TRUE(alone == expected) << style;
        EXPECT_TRUE(inThrees == expected) << style;
        EXPECT_EQ(pages.paragraphCount(), static_cast<int>(expected.size())) << style;

        // Scrolled through by its text, the view reaches the end, its own bar with it.
        SubjectBibliographyView view;
        view.resize(640, 480);
        view.show();
        view.setPages(&pages);
        // Two bars are at work: the text's own, which moves through the few pages laid out, and
        // the view's, which stands for the whole bibliography. Stepping the inner one has to carry
        // the outer one along.
        QScrollBar& inner = *view.text().verticalScrollBar();
        // The limit of 5,000 steps ends the loop if the view gets stuck; the check after it then
        // fails, as the bar is short of its maximum.
        for (int steps = 0; view.scrollBar().value() < view.scrollBar().maximum() && steps < 5000; ++steps) {
            const int before = view.scrollBar().value();
            inner.triggerAction(QScrollBar::SliderSingleStepAdd);
            // The position may stand still for a step, as within a long paragraph, but mustn't
            // jump back.
            ASSERT_GE(view.scrollBar().value(), before);
            // topParagraph counts in the whole text while the cursor looks into the part laid out,
            // so comparing the words shows that the two still agree.
            if (view.scrollBar().value() < view.scrollBar().maximum())
                ASSERT_EQ(view.text().cursorForPosition(QPoint(0, 0)).block().text(),
                          expected[view.topParagraph()].text)
                    << view.topParagraph();
        }
        EXPECT_EQ(view.scrollBar().value(), view.scrollBar().maximum()) << style;
        EXPECT_TRUE(view.text().toPlainText().endsWith(expected.back().text)) << style;
        // And its bar takes it anywhere.
        view.scrollToParagraph(pages.firstParagraph(2) + 3);
        EXPECT_EQ(view.topParagraph(), pages.firstParagraph(2) + 3);
        EXPECT_EQ(view.text().cursorForPosition(QPoint(0, 0)).block().text(),
                  expected[pages.firstParagraph(2) + 3].text);
        view.setPages(nullptr);
    }

    // Select All copies the whole, though the window holds a few pages of it; a part copies as it stands.
    QMSubjectBibliographyController window(controller, "Test.qmk", nullptr);
    // The saved file is the yardstick for the copy: it holds the whole text, with its line ends
    // turned from CR LF into LF to match the clipboard.
    ASSERT_TRUE(window.saveAs((folder / "whole.txt").qstring(), 1));
    window.textView().selectAll();
    window.textView().copy();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromStdString(ContentsOf(folder / "whole.txt")).replace("\r\n", "\n"));
    QTextCursor part = window.textView().textCursor();
    part.setPosition(0);
    // Positions 0 to 15, the length of the heading, chosen with KeepAnchor. This partial selection
    // has to give just its own text and not the whole that Select All gave.
    part.setPosition(static_cast<int>(std::string_view("REFERENCE LIST:").size()), QTextCursor::KeepAnchor);
    window.textView().setTextCursor(part);
    window.textView().copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "REFERENCE LIST:");
}

TEST_F(SubjectBibliography, SettingsSurviveARestartAndCancelChangesNothing)
{
    {
        QMSubjBibSetupController setup(controller, nullptr);
        // Changed in the dialog but then rejected, so the controller's settings and its mark for a
        // modified style must both be untouched.
        setup.check("SBC_TermCounts").setChecked(false);
        setup.reject();
    }
    EXPECT_TRUE(controller.settings.termCounts);
    EXPECT_FALSE(controller.settings.outputStyleModified);
    {
        QMSubjBibSetupController setup(controller, nullptr);
        setup.check("SBC_TermCounts").setChecked(false);
        // Margin 0 is the left, 1 the right and 2 the top, entered in inches.
        setup.margin(0).setValue(1.5);
        setup.margin(1).setValue(0.7);
        setup.margin(2).setValue(1.15);
        setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    EXPECT_FALSE(controller.AllDefaultSettings());
    // In twips, 1,440 to the inch.
    EXPECT_EQ(controller.settings.leftMargin, 2160);
    EXPECT_EQ(controller.settings.rightMargin, 1008);
    EXPECT_EQ(controller.settings.topMargin, 1656);
    controller.Save();
    launch();
    // A second controller has nothing of the first one's in memory, so after the restart its
    // settings can only match by way of what Save stored.
    SubjectBibController again;
    again.Load();
    EXPECT_EQ(again.settings, controller.settings);
    again.ResetDefaults();
    EXPECT_TRUE(again.AllDefaultSettings());
    EXPECT_TRUE(again.settings.othersSeparate) << "The gathering's choices stay";
}

// Repeating terms puts a term's heading before each of its references, in the window and in a file alike,
// and the numbering goes on as without them.
TEST_F(SubjectBibliography, RepeatingTermsHeadEachReference)
{
    controller.GatherTerms();
    controller.SelectTerms({1, 2});
    ASSERT_TRUE(controller.SetOutputStyle(L"Vancouver", false));
    controller.settings.recycleNumbering = false;
    controller.settings.repeatingTerms = true;
    QMSubjectBibliographyController window(controller, "Test.qmk", nullptr);
    const QString text = window.textView().toPlainText();
    // The heading appears once for each of smith's three references and gives the total of 3 every
    // time, not a running count.
    EXPECT_EQ(text.count("smith\t(3)"), 3) << text.toStdString();
    EXPECT_EQ(text.count("zebra\t(1)"), 1) << text.toStdString();
    // The third smith heading stands directly before reference 3 and zebra's before 4, so repeated
    // headings don't use up numbers.
    EXPECT_THAT(text.toStdString(), HasSubstr("smith\t(3)\n\n3.\t"));
    EXPECT_THAT(text.toStdString(), HasSubstr("zebra\t(1)\n\n4.\t"));
    ASSERT_TRUE(window.saveAs((folder / "out.txt").qstring(), 1));
    EXPECT_EQ(QString::fromStdString(ContentsOf(folder / "out.txt")).count("smith\t(3)"), 3);
}

// The layout takes a style of its own, an order of the references of one's own and their start and end; a
// style chosen and then cancelled leaves the style held as it was, the layout edits of an earlier OK too.
TEST_F(SubjectBibliography, LayoutTakesAStyleAnOrderAndTheReferencesStartAndEnd)
{
    // Qt emits activated when a user picks an entry, not when code sets the index, so it is sent
    // by hand to set off what a user's choice would. A missing title ends this helper alone, not
    // the test around it.
    const auto choose = [](QComboBox& popup, const QString& title) {
        const int index = popup.findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popup.setCurrentIndex(index);
        emit popup.activated(index);
    };
    Orvane::BibStyleRec vancouver;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithName(L"Vancouver", vancouver));
    {
        QMSubjBibSetupController setup(controller, nullptr);
        choose(setup.style(), "Vancouver");
        SortSpec own;
        // Choosing a style must fill the dialog from it: the button checked is the one that RowOf
        // finds for the style's sort order, and the start template holds the style's prefix
        // groups.
        EXPECT_EQ(
            setup.sortOrder().checkedId(),
            StyleSortOrders::RowOf(vancouver.bibliography.sort, StyleSortOrders::Part::Bibliography, own));
        EXPECT_EQ(setup.startTemplate().groups(Orvane::kGenericTemplate),
                  vancouver.bibliography.prefixGroups);
        // Registered before doSortDialog, which opens the sheet. The handler finds the sheet's
        // popups by position: 0 and 2 take the first and second field, and the last one lists the
        // languages.
        OnNextDialog<QMSortOptionsDialogController>([](QMSortOptionsDialogController& sheet) {
            const auto levels = sheet.findChildren<QComboBox*>();
            // As a style's own order, its language is one of its own.
            EXPECT_EQ(levels.back()->findText("System Default"), -1);
            SelectField(*levels.at(0), Field::Year);
            SelectField(*levels.at(2), Field::Title);
            sheet.accept();
        });
        setup.doSortDialog();
        EXPECT_EQ(setup.sortText().text(), "Year+\nTitle");
        setup.sortOrder().button(StyleSortOrders::kCustomRow)->click();
        setup.startTemplate().insert("Record Number. ");
        setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    EXPECT_EQ(controller.outputStyleName(), L"Vancouver");
    // A reference into the controller's style, which now differs from the library's Vancouver in
    // two ways: its sort fields and its prefix groups. The name stays Vancouver and the modified
    // flag tells the two apart.
    const Orvane::BibFmtRec& held = controller.outputStyle().bibliography;
    EXPECT_EQ(held.sort.fields.sortBy,
              (std::vector<Orvane::SortByRec>{{MapField::GlobaltoQM(Field::Year), 0},
                                              {MapField::GlobaltoQM(Field::Title), 0}}));
    EXPECT_NE(held.prefixGroups, vancouver.bibliography.prefixGroups);
    EXPECT_TRUE(controller.settings.outputStyleModified);

    // A copy, unlike the reference above, so it keeps the state from before the dialog and can be
    // compared after it.
    const Orvane::BibStyleRec before = controller.outputStyle();
    {
        QMSubjBibSetupController setup(controller, nullptr);
        // A second dialog opens with what the first one stored, which shows that the edits are
        // read back from the style held and not from the library's.
        EXPECT_EQ(setup.style().currentText(), "Vancouver");
        EXPECT_EQ(setup.sortOrder().checkedId(), StyleSortOrders::kCustomRow);
        EXPECT_EQ(setup.sortText().text(), "Year+\nTitle");
        // Switches the style and edits on top of that before cancelling, so both the name and the
        // full contents are compared afterwards.
        choose(setup.style(), "APA 6th");
        setup.endTemplate().insert("Notes");
        setup.reject();
    }
    EXPECT_EQ(controller.outputStyleName(), L"Vancouver");
    EXPECT_TRUE(controller.outputStyle() == before);
}

// Cancelling the picker of another style changes nothing: neither the layout that the window holds nor what
// the layout dialog shows and has not stored yet.
TEST_F(SubjectBibliography, ACancelledStylePickerKeepsTheLayout)
{
    // Entry 0 of the popup leads to the picker of other styles. The handler that dismisses the
    // picker is registered first, since activated is what opens it.
    const auto pickNone = [](StylePopup& popup) {
        OnNextDialog<ContentPicker>([](ContentPicker& picker) { picker.reject(); });
        popup.setCurrentIndex(0);
        emit popup.activated(0);
    };
    {
        QMSubjBibSetupController setup(controller, nullptr);
        // This text exists just in the dialog when the picker is cancelled. A dialog that filled
        // itself again from the style held would lose it, which the check after the picker would
        // show.
        setup.startTemplate().insert("Record Number. ");
        pickNone(setup.style());
        EXPECT_THAT(setup.startTemplate().toPlainText().toStdString(), HasSubstr("Record Number. "));
        setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    const Orvane::BibStyleRec held = controller.outputStyle();
    Orvane::BibStyleRec own;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithName(controller.outputStyleName(), own));
    // Shows that the style held really differs from the library's. Were they equal, the last check
    // would pass even if cancelling had loaded the plain style again.
    ASSERT_NE(held.bibliography.prefixGroups, own.bibliography.prefixGroups);

    QMSubjectBibliographyController window(controller, "Library", nullptr);
    pickNone(window.stylePopup());
    EXPECT_TRUE(controller.outputStyle() == held);
}

TEST_F(SubjectBibliography, TheCommandChoosesFieldsThenTermsThenShowsThem)
{
    activate(library->window());
    QString shownTitle, shownText;
    std::vector<FilePanel> shownPanels;
    // The handlers are nested in the order in which the dialogs open: each registers the next one
    // just before it clicks the button that leads there.
    OnNextDialog<QMSubjectFieldsController>([&](QMSubjectFieldsController& fields) {
        // Nothing is selected yet, and without a field there is nothing to gather.
        EXPECT_FALSE(fields.okButton().isEnabled());
        fields.table().findItems("Keywords", Qt::MatchExactly).front()->setSelected(true);
        fields.otherFieldsCheckbox().setChecked(true);
        OnNextDialog<QMSelectTermsController>([&](QMSelectTermsController& terms) {
            EXPECT_EQ(terms.table().model()->rowCount(), 3);
            terms.table().selectRow(0);
            EXPECT_EQ(terms.countText().text(), "1 term chosen");
            terms.table().selectAll();
            EXPECT_EQ(terms.countText().text(), "3 terms chosen");
            OnNextDialog<QMSubjectBibliographyController>([&](QMSubjectBibliographyController& window) {
                // Title and text are copied out because the window is closed again before the
                // command returns and the checks run.
                shownTitle = window.windowTitle();
                shownText = window.textView().toPlainText();
                // Return on the style popup saves, rather than opening Layout.
                QTest::keyClick(window.findChild<StylePopup*>(), Qt::Key_Return);
                shownPanels = filePanels.takePanels();
                // Closing the innermost window lets the dialogs beneath it return one by one, and
                // with them the command.
                window.reject();
            });
            terms.okButton().click();
        });
        fields.okButton().click();
    });
    ASSERT_TRUE(run("tools.subjectBibliography"));
    EXPECT_EQ(shownTitle, "Subject Bibliography - Test.qmk");
    // ASSERT, since the next line reads the first panel and there must be one.
    ASSERT_EQ(shownPanels.size(), 1u);
    EXPECT_EQ(shownPanels.front().title, L"Save As...");
    EXPECT_THAT(shownText.toStdString(), HasSubstr("zebra\t(1)"));
    // The fallback is false, so true can only come from a stored preference, set by the checkbox
    // in the fields dialog.
    EXPECT_TRUE(Common::CPrefBool("SBC_othersSeparate", false)) << "Settings are kept when the command ends";
}

// Each of the command's windows is worked by the keyboard alone: Tab reaches every control, of each tab of
// Layout too, no two share a key, Return takes OK, and Escape closes it.
TEST_F(SubjectBibliography, ItsWindowsAreWorkedByTheKeyboardAlone)
{
    activate(library->window());
    const auto keyboardOnly = [](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>();
        // A dialog without tabs gets one pass. With tabs each is brought forward in turn, because
        // controls on a hidden page can't be reached by Tab.
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty()) << dialog.windowTitle().toStdString();
        }
    };
    // Set inside the innermost handlers, so they also stay false, and fail the test, if a dialog
    // in the chain never opened.
    bool layoutClosed = false, windowClosed = false;
    // Return in the fields goes on to the terms, and Return in the terms to the bibliography.
    OnNextDialog<QMSubjectFieldsController>([&](QMSubjectFieldsController& fields) {
        EXPECT_TRUE(fields.okButton().isDefault());
        keyboardOnly(fields);
        fields.table().findItems("Keywords", Qt::MatchExactly).front()->setSelected(true);
        OnNextDialog<QMSelectTermsController>([&](QMSelectTermsController& terms) {
            EXPECT_TRUE(terms.okButton().isDefault());
            keyboardOnly(terms);
            terms.table().selectAll();
            OnNextDialog<QMSubjectBibliographyController>([&](QMSubjectBibliographyController& window) {
                keyboardOnly(window);
                OnNextDialog<QMSubjBibSetupController>([&](QMSubjBibSetupController& layout) {
                    keyboardOnly(layout);
                    QTest::keyClick(&layout, Qt::Key_Escape);
                    layoutClosed = !layout.isVisible();
                });
                // The call comes back once the layout dialog has been closed by Escape; the next
                // key then goes to the bibliography window itself.
                window.onLayoutButton();
                QTest::keyClick(&window, Qt::Key_Escape);
                windowClosed = !window.isVisible();
            });
            // Return is sent to the list and not to the button, as for a user who has just chosen
            // there; it has to reach OK from the list.
            terms.table().setFocus();
            QTest::keyClick(&terms.table(), Qt::Key_Return);
        });
        fields.table().setFocus();
        QTest::keyClick(&fields.table(), Qt::Key_Return);
    });
    ASSERT_TRUE(run("tools.subjectBibliography"));
    EXPECT_TRUE(layoutClosed);
    EXPECT_TRUE(windowClosed);
}

// Ranks order the terms as their keys do, in either direction, with or without their counts first. A key
// beyond ASCII comes after those within it, as its character does.
TEST(SubjectBibliographyTerms, RanksOrderTheTermsAsTheirKeysDo)
{
    // The expected order of the keys, with a key's position serving as its rank: A is 0 and É is
    // 4. In UTF-8 É starts with a byte above the ASCII range, so it comes last if bytes are
    // compared as unsigned; as signed ones it would come first.
    const std::vector<std::string> ranked = {"A", "B", "C", "D", "É"};
    std::vector<termCriteria> terms;
    // Added out of order, so that a sort which did nothing would be noticed. The resized record
    // lists supply the counts: one for A and É, two for B and D, three for C.
    for (const auto& [key, count] : {std::pair{"B", 2}, {"A", 1}, {"D", 2}, {"C", 3}, {"É", 1}}) {
        termCriteria& term = terms.emplace_back(termCriteria{.sortKey = key});
        term.records.resize(count);
    }
    const auto keys = [](const std::vector<const termCriteria*>& sorted) {
        std::string text;
        for (const termCriteria* term : sorted)
            text += term->sortKey;
        return text;
    };
    // Sorts pointers and leaves the terms where they are, so one set serves all cases. The vector
    // doesn't grow any more, which keeps the pointers valid.
    const auto sorted = [&](bool byCount, bool ascending) {
        std::vector<const termCriteria*> order;
        for (const termCriteria& term : terms)
            order.push_back(&term);
        termCriteria::Sort(order, byCount, ascending);
        return keys(order);
    };
    // Equal counts fall back on the key, and descending turns that round too. Upwards by count
    // gives A É, then B D, then C; downwards it is the exact reverse, C, D B, É A.
    const struct {
        bool byCount, ascending;
        std::string order;
    } cases[] = {
        {false, true, "ABCDÉ"},
        {false, false, "ÉDCBA"},
        {true, true, "AÉBDC"},
        {true, false, "CDBÉA"},
    };
    // Each case runs twice on the same terms, first by comparing keys and then with ranks set, and
    // must give one and the same order.
    for (const auto& [byCount, ascending, order] : cases) {
        EXPECT_EQ(sorted(byCount, ascending), order) << "by keys, " << byCount << ascending;
        for (termCriteria& term : terms)
            term.keyRank = static_cast<int>(std::ranges::find(ranked, term.sortKey) - ranked.begin());
        EXPECT_EQ(sorted(byCount, ascending), order) << "by ranks, " << byCount << ascending;
        // Takes the ranks away again, or the next case would use them in the pass that is meant to
        // compare keys.
        for (termCriteria& term : terms)
            term.keyRank = -1;
    }
}
