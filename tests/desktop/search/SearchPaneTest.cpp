/*
 * Drives the search pane of a launched library through its buttons, pop-ups, keys and commands,
 * and checks the outcome in the numbers of the references then listed, the alerts raised and the
 * pane's own texts. A test enters rows, starts the search and reads the list back. Rows, options
 * and the showing list last from one search to the next within a test, so the order of statements
 * matters. Answers for file panels are queued before the command that opens the panel, and alerts
 * are taken after the step that raises them.
 */
#include "desktop/search/CSearchController.h"
#include "desktop/search/SearchTest.h"
#include "desktop/search/rows/RatingSearchControlCell.h"
#include "desktop/search/rows/SearchTermView.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/FilePanel.h"
#include "gateway/RecordExchange.h"
#include "support/OnceProgressShows.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/forms/ElidingLabel.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "widgets/rating/Stars.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QToolTip>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class SearchPane : public SearchTest {
protected:
    // Goes the way a user does, through the rows and the Search button. Empty cells of an entry
    // leave the row's cell as it is, so a single empty entry searches again with what the first
    // row already holds. When a search finds nothing or is stopped, the numbers returned are those
    // of the list that was showing before.
    Numbers search(const std::vector<RowEntry>& rows, const QString& scope = {}) const
    {
        Enter(pane(), rows);
        if (!scope.isEmpty())
            Choose(pane(), "Search scope", scope);
        ButtonOf(pane(), "Search").click();
        settle();
        return showing();
    }

    // Sends the request to the library directly, past the pane's rows and scope, and reads the
    // list without settling, so the search must be finished when Send returns.
    Numbers quickSearch(const wchar_t* text) const
    {
        library().messages().Send(QuickSearchRequest{
            .search = {.terms = {{SearchOp::And, Field::AnyField, L"Any Field", SearchOp::Contains, text}}}});
        return showing();
    }

    // The result tells whether the command could run, which the tests use to check that a command
    // is unavailable.
    static bool runOption(std::string_view id) { return CommandRouter::shared().run(id, &pane()); }
    // Takes the first label found below the pane, so a label placed ahead of the title would break
    // the tests that read it.
    static QString title() { return pane().findChild<QLabel*>()->text(); }
    static QString scope() { return PopupOf(pane(), "Search scope").currentText(); }
    static QTextEdit* textOf(int row) { return RowsOf(pane())[row]->findChild<QTextEdit*>(); }
    // Passes only if exactly one alert is waiting. An alert left untaken by an earlier step would
    // therefore fail here.
    void expectAlert(std::string_view key)
    {
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(wLocalString(key)));
    }

    // In the form that RowTexts gives: the first row shows no operator, and the bar at the end of
    // each is followed by an empty value.
    const QStringList builtInRows{"Author|Contains|", "And|Year|Contains|", "And|Title|Contains|"};
};

TEST_F(SearchPane, StartsWithThreeRowsAndSearchesOnReturn)
{
    EXPECT_EQ(RowTexts(pane()), builtInRows);
    EXPECT_EQ(title(), "Search");
    EXPECT_FALSE(ButtonOf(pane(), "Search").isEnabled());
    ASSERT_EQ(QApplication::focusWidget(), textOf(0));

    QTest::keyClicks(textOf(0), "smith");
    ButtonOf(pane(), "Match Case").click();
    QTest::keyClick(textOf(0), Qt::Key_Return);
    // With case matched, "smith" finds neither Smith, so the alert comes up and all references
    // stay on show.
    expectAlert("IDS_SEARCH_CONTROLLER_MSG");
    EXPECT_EQ(groups().currentGroup().kind, GroupKind::AllReferences);

    ButtonOf(pane(), "Match Case").click();
    QTest::keyClick(textOf(0), Qt::Key_Return);
    EXPECT_EQ(groups().currentGroup().kind, GroupKind::SearchResults);
    EXPECT_EQ(showing(), (Numbers{1, 2}));
    EXPECT_EQ(RowTexts(pane()).front(), "Author|Contains|smith");
}

TEST_F(SearchPane, JoinsAndComparesAsTheRowsSay)
{
    EXPECT_EQ(search({{"Title", "cell"}}), (Numbers{1, 2, 3}));
    // "Cells divide" holds "cell" only as part of a word, so reference 2 drops out.
    ButtonOf(pane(), "Match Words").click();
    EXPECT_EQ(search({{"Title", "cell"}}), (Numbers{1, 3}));
    ButtonOf(pane(), "Match Words").click();

    // Rows join from the top down: Smith gives 1 and 2, or 2010 makes 1, 2 and 3, and not "divide"
    // takes out 2. Were Not to bind to the Year row first, 2 would come back through Smith.
    EXPECT_EQ(search({{"Author", "Smith"}, {"Year", "2010", {}, "Or"}, {"Title", "divide", {}, "Not"}}),
              (Numbers{1, 3}));
    EXPECT_EQ(search({{"Title", "cell", "Field ends with"}}), Numbers{3});
    EXPECT_EQ(search({{"Year", "2001", "Is less than or equal to"}}), (Numbers{1, 4}));
}

TEST_F(SearchPane, CombinesWithTheShowingReferences)
{
    search({{"Author", "Smith"}});
    EXPECT_EQ(search({{"Author", "Jones"}}, "Add to showing references"), (Numbers{1, 2, 3}));
    EXPECT_EQ(search({{"Year", "2010"}}, "Search showing references"), (Numbers{2, 3}));
    // Both showing references are from 2010, so omitting them would leave nothing. The list stays
    // at 2 and 3 and an alert says why, and the next search starts from that same list.
    EXPECT_EQ(search({{"Year", "2010"}}, "Omit from showing references"), (Numbers{2, 3}));
    expectAlert("IDS_SEARCH_CONTROLLER_DUPLICATE");
    EXPECT_EQ(search({{"Author", "Smith"}}, "Omit from showing references"), Numbers{3});
    EXPECT_EQ(search({{"Year", "1999"}}, "Search showing references"), Numbers{3});
    expectAlert("IDS_SEARCH_CONTROLLER_MSG");
}

TEST_F(SearchPane, SearchesTheSelectedGroupOrSetAndRemembersEachOnesSearch)
{
    const std::string set = groups().createGroupSet(L"Mine");
    // Posting a group also shows it, so A is posted last to be the current one.
    groups().postGroup(L"B", records({3}).get(), set);
    const std::string a = groups().postGroup(L"A", records({1, 2}).get(), set);
    EXPECT_EQ(title(), "Search - A");
    EXPECT_EQ(scope(), "Search Whole Group");
    EXPECT_EQ(quickSearch(L"2010"), Numbers{2});
    // The second quick search looks through the whole of A again, not through the 2 that the first
    // one left, and A stays the current group throughout.
    EXPECT_EQ(quickSearch(L"2001"), Numbers{1});
    EXPECT_EQ(groups().currentGroup().id, a);
    // A search from the pane, unlike a quick one, moves on to the search results, so the title and
    // scope turn to those of the whole library. Reference 3 is from 2010 too, but isn't in A.
    EXPECT_EQ(search({{"Year", "2010"}}), Numbers{2});
    EXPECT_EQ(title(), "Search");
    EXPECT_EQ(scope(), "Search Whole Library");

    groups().selectGroup(set);
    EXPECT_EQ(title(), "Search Group Set - Mine");
    EXPECT_EQ(scope(), "Search Whole Group Set");
    // The set is searched as its groups together: 2 comes from A and 3 from B.
    EXPECT_EQ(search({{"Year", "2001", "Is greater than"}}), (Numbers{2, 3}));

    groups().selectGroup(a);
    EXPECT_EQ(RowTexts(pane()), QStringList{"Year|Contains|2010"});
}

// A reference made while a group or a search in it is shown joins the list's end, though the group doesn't
// take it: the status line counts the group's own among those shown, in any order of searching, making and
// clearing the search.
TEST_F(SearchPane, TheStatusLineCountsOnlyTheGroupsOwnAmongASearchAndNewReferences)
{
    groups().postGroup(L"A", records({1, 2}).get());
    // Adding the new id to the end of ids keeps its place in step with the record number: the
    // first one made here is 5, after the four of the fixture.
    const auto make = [&] {
        ids.push_back(StoreXML(*library().getDatabase(), {}, MakeRecord({{Field::Title, L"New"}}), false));
        library().messages().Send(AppendRecords{.records = ListOf(std::vector{ids.back()})});
        settle();
    };
    // The group's total is fixed at 2, as none of the new references joins it; only the two counts
    // passed in change.
    const auto status = [](int shown, int all) {
        return L"Showing " + std::to_wstring(shown) + L" of 2 references in the group (All References: " +
               std::to_wstring(all) + L")";
    };
    EXPECT_EQ(quickSearch(L"2010"), Numbers{2});
    make();
    EXPECT_EQ(showing(), (Numbers{2, 5}));
    EXPECT_EQ(groups().GetStatusMessage(), status(1, 5));
    // Showing the group again drops both the search and the new reference from the list, which
    // leaves the group's own two.
    groups().displayCurrentGroup();
    EXPECT_EQ(showing(), (Numbers{1, 2}));
    EXPECT_EQ(groups().GetStatusMessage(), status(2, 5));

    make();
    EXPECT_EQ(groups().GetStatusMessage(), status(2, 6));
    EXPECT_EQ(quickSearch(L"2001"), Numbers{1});
    EXPECT_EQ(groups().GetStatusMessage(), status(1, 6));
    make();
    make();
    // 7 and 8 are listed after the match but not counted as the group's, so the status still says
    // 1, while the library's count has gone from 6 to 8.
    EXPECT_EQ(showing(), (Numbers{1, 7, 8}));
    EXPECT_EQ(groups().GetStatusMessage(), status(1, 8));
}

// What was entered for a group and not yet searched comes back with the group too, and stays that group's. A
// group not shown before takes the rows as they are.
TEST_F(SearchPane, KeepsEachGroupsRowsBeforeTheyAreSearched)
{
    const std::string set = groups().createGroupSet(L"Mine");
    const std::string b = groups().postGroup(L"B", records({3}).get(), set);
    const std::string a = groups().postGroup(L"A", records({1, 2}).get(), set);
    Enter(pane(), {{"Title", "cell"}});
    groups().selectGroup(b);
    // B was on show, with the built-in rows, when it was posted, so it has rows of its own to
    // bring back.
    EXPECT_EQ(RowTexts(pane()), builtInRows);
    Enter(pane(), {{"Author", "Jones"}, {"Year", "2010"}});

    groups().selectGroup(a);
    EXPECT_EQ(RowTexts(pane()), QStringList{"Title|Contains|cell"});
    groups().selectGroup(set);
    // The set hasn't been shown yet, so it takes over the rows from A.
    EXPECT_EQ(RowTexts(pane()), QStringList{"Title|Contains|cell"});
    groups().selectGroup(b);
    EXPECT_EQ(RowTexts(pane()), (QStringList{"Author|Contains|Jones", "And|Year|Contains|2010"}));
    EXPECT_EQ(search({{"Author", "Jones"}, {"Year", "2010"}}), Numbers{3});
    EXPECT_EQ(groups().currentGroup().kind, GroupKind::SearchResults);
}

// A group's long name leaves the pane's title cut short with an ellipsis, and whole in its tooltip, where the
// title was cut off at the scope's pop-up; a short one shows whole, and with no tooltip.
TEST_F(SearchPane, ALongGroupsNameIsCutShortInTheTitleAndWholeInItsTooltip)
{
    const auto* title = pane().findChild<ElidingLabel*>();
    ASSERT_TRUE(title);
    const ElidingLabel& label = *title;
    // Sends the tooltip event itself instead of hovering, and gives an empty string if no tooltip
    // is visible afterwards. The tip is dismissed again so that it isn't taken for the next
    // call's.
    const auto tooltip = [&label] {
        const QPoint middle = label.rect().center();
        QHelpEvent tip(QEvent::ToolTip, middle, label.mapToGlobal(middle));
        QApplication::sendEvent(const_cast<ElidingLabel*>(&label), &tip);
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };
    groups().postGroup(L"A", records({1}).get());
    EXPECT_EQ(label.shownText(), "Search - A");
    EXPECT_EQ(tooltip(), "");

    // The 200 letters at the end make the name wider than any room that the title could have in
    // the pane.
    const std::wstring name = L"Longitudinal studies of migratory shorebirds " + std::wstring(200, L'x');
    groups().postGroup(name, records({1}).get());
    // text() keeps the whole title and shownText() gives what is painted, so the cut must not
    // reach the stored text.
    EXPECT_EQ(label.text(), "Search - " + QString::fromStdWString(name));
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026))) << label.shownText().toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), label.contentsRect().width());
    EXPECT_EQ(tooltip(), label.text());
}

TEST_F(SearchPane, NarrowsTheTrashInPlace)
{
    library().messages().Send(AddToTrash{.records = records({1, 3})});
    groups().selectGroup(kTrashId);
    // Reference 2 is a Smith as well, but isn't in the Trash, so finding 1 alone shows that only
    // the Trash was searched.
    EXPECT_EQ(quickSearch(L"Smith"), Numbers{1});
    groups().displayCurrentGroup();
    EXPECT_EQ(search({{"Year", "2010"}}, "Search showing references"), Numbers{3});
    EXPECT_TRUE(groups().isTrashActive());
    // The whole library leaves out what is in the Trash: 3 is from 2010 too, yet only 2 is found.
    EXPECT_EQ(search({{"Year", "2010"}}, "Search Whole Library"), Numbers{2});

    // Library references that a script shows after the Trash are searched in the library; a quick search
    // looks in the Trash again, which it shows.
    groups().selectGroup(kTrashId);
    library().messages().Send(DisplayList{.records = records({2, 4})});
    EXPECT_EQ(search({{"Year", "2010"}}, "Search showing references"), Numbers{2});
    groups().selectGroup(kTrashId);
    library().messages().Send(DisplayList{.records = records({2, 4})});
    EXPECT_EQ(quickSearch(L"Smith"), Numbers{1});
    EXPECT_TRUE(groups().isTrashActive());
}

TEST_F(SearchPane, TellsAFailureFromFindingNothing)
{
    // Field::None can't be searched, so the search fails instead of ending without a match, and
    // the alert must be another one than that for finding nothing.
    library().messages().Send(QuickSearchRequest{
        .search = {.terms = {{SearchOp::And, Field::None, L"No such field", SearchOp::Contains, L"x"}}}});
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not be completed")));
}

// Cancel stops a search without asking whether to, as the search changes nothing, and the list stays as it
// was.
TEST_F(SearchPane, CancelStopsTheSearchWithoutAsking)
{
    // With no delay the progress window comes up even for a search this short; otherwise there
    // would be no Cancel to press.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    // In the report that shows the window, so that the work can't have ended first.
    bool pressed = false;
    const OnceProgressShows cancel([&](QDialog& window) {
        // Once pressed is true the left side ends the expression, so Cancel is clicked at most
        // once. The ampersand that marks a button's shortcut is removed before comparing.
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            pressed = pressed || (button->text().remove('&') == "Cancel" && (button->click(), true));
    });
    // All four are the list from before the search, not matches, since "cell" is in three titles
    // only.
    EXPECT_EQ(search({{"Title", "cell"}}), (Numbers{1, 2, 3, 4}));
    EXPECT_TRUE(pressed);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(groups().currentGroup().kind, GroupKind::AllReferences);
}

TEST_F(SearchPane, SearchesForTheDateAndStarsThatItShows)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // No value is entered: the row fills in today's date, the day on which the fixture stored all
    // four references.
    EXPECT_EQ(search({{"Added to Library", {}, "Is"}}), (Numbers{1, 2, 3, 4}));
    Enter(pane(), {{"Notes", {}, "Contains"}});
    EXPECT_EQ(RowTexts(pane()), QStringList{"Notes|Contains|" + today});

    // Emptied first, so that the rating doesn't start from the date left in the row.
    textOf(0)->clear();
    Enter(pane(), {{"Rating"}});
    EXPECT_EQ(RowTexts(pane()), QStringList{"Rating|Is|100"});
    EXPECT_EQ(PopupOf(*RowsOf(pane())[0], "Comparison").count(), 5);
    auto* stars = RowsOf(pane())[0]->findChild<RatingSearchControlCell*>();
    const int side = Stars::Side(stars->fontMetrics());
    // Two and a half star widths from the left edge fall on the third star, and each star is worth
    // 20, so the value becomes 60.
    QTest::mouseClick(stars, Qt::LeftButton, {}, {5 * side / 2, side / 2});
    EXPECT_EQ(RowTexts(pane()), QStringList{"Rating|Is|60"});
    // The third star of three puts it out; past the fifth there are five; the first star's edge is the first.
    const int firstStar = (stars->sizeHint().width() - Stars::kMax * side) / 2;
    // Each click starts from the value that the one before it left, so the order matters: the
    // first star's edge gives 20 when clicked at 100, and 0 when clicked again at 20.
    for (const auto& [x, after] : {std::pair{5 * side / 2, "40"},
                                   {firstStar + 9 * side, "100"},
                                   {firstStar, "20"},
                                   {firstStar, "0"},
                                   {firstStar - 1, "0"}}) {
        QTest::mouseClick(stars, Qt::LeftButton, {}, {x, side / 2});
        EXPECT_EQ(RowTexts(pane()), QStringList{"Rating|Is|" + QString(after)}) << x;
    }
    QTest::mouseClick(stars, Qt::LeftButton, {}, {5 * side / 2, side / 2});
    // Gives reference 4 three stars, the value that the click just before set in the row, so the
    // unchanged row now finds it alone.
    StoreXML(*library().getDatabase(), ids.back(), MakeRecord({{Field::Rating, L"60"}}), false);
    EXPECT_EQ(search({{}}), Numbers{4});
}

TEST_F(SearchPane, KeepsOneToTenRowsAndTheirJoints)
{
    Choose(*RowsOf(pane())[2], "Operator", "Not");
    // The new row goes in below the first. Removing the first then moves it to the top, where it
    // shows no operator, while the rows beneath keep And and Not.
    ButtonOf(*RowsOf(pane())[0], "Add a row").click();
    ButtonOf(*RowsOf(pane())[0], "Remove this row").click();
    EXPECT_EQ(RowTexts(pane()),
              (QStringList{"Any Field|Contains|", "And|Year|Contains|", "Not|Title|Contains|"}));

    // One more than the form allows. Enter counts its clicks instead of waiting for the eleventh
    // row, so it still comes to an end.
    Enter(pane(), std::vector<RowEntry>(11));
    EXPECT_EQ(RowsOf(pane()).size(), 10);
    Enter(pane(), {{}});
    EXPECT_FALSE(ButtonOf(*RowsOf(pane())[0], "Remove this row").isEnabled());
}

// A list of fields may part them with lines; the field chosen is still the one whose title shows.
TEST_F(SearchPane, FieldListsShowTheirLinesAndChooseAroundThem)
{
    const auto field = [](int id) { return static_cast<Field>(id); };
    // The entries 20991 and 21249 stand right next to the headings 20992 and 21248, so a test for
    // headings that is off by one would turn a real field into a line or the reverse.
    const SearchVocabulary vocabulary{{{Field::Author, L"Author"},
                                       {field(20480), L"Line"},
                                       {field(20991), L"Before"},
                                       {field(20992), L"Heading"},
                                       {field(21248), L"Heading"},
                                       {field(21249), L"After"}},
                                      CGlobalSearchSettings::GetSearchOperations};
    SearchTermView row(vocabulary);
    QComboBox& fields = PopupOf(row, "Field");
    QStringList items;
    for (int index = 0; index < fields.count(); ++index)
        items.append(fields.itemData(index, Qt::AccessibleDescriptionRole).toString() == "separator"
                         ? "-"
                         : fields.itemText(index));
    EXPECT_EQ(items, (QStringList{"Author", "-", "Before", "-", "-", "After"}));

    for (const auto& [wanted, title] : {std::pair{field(21249), "After"}, {field(20991), "Before"}}) {
        // The term carries no field name, so the row has to find the entry by the field alone,
        // past the lines before it.
        row.setTerm({SearchOp::Omit, wanted, {}, SearchOp::Contains, L"x"});
        EXPECT_EQ(fields.currentText(), title);
        EXPECT_EQ(row.getTerm().field, wanted) << title;
    }
    Choose(row, "Field", "After");
    EXPECT_EQ(row.getTerm().field, field(21249));
    EXPECT_EQ(row.getTerm().fieldName, L"After");
}

TEST_F(SearchPane, TheListFollowsItsRowsLeavingNoBandAboveIt)
{
    // Relies on the pane's host being the splitter's upper part and the list its second. The cast
    // to a reference throws if the parent is some other widget.
    QWidget& host = *pane().parentWidget();
    auto& splitter = dynamic_cast<QSplitter&>(*host.parentWidget());
    const QWidget& list = *splitter.widget(1);
    // What lies between the panel's rows and the list, and what the panel lacks of the height that it asks.
    const auto gaps = [&] {
        settle();
        return std::pair{list.y() - host.y() - host.height() - splitter.handleWidth(),
                         pane().sizeHint().height() - host.height()};
    };
    EXPECT_EQ(gaps(), std::pair(0, 0));
    // Goes both up and down in number, since a panel that grows with its rows may still fail to
    // shrink with them.
    for (const int rows : {1, 2, 5, 1, 3}) {
        Enter(pane(), std::vector<RowEntry>(rows));
        EXPECT_EQ(gaps(), std::pair(0, 0)) << rows << " rows";
    }
}

TEST_F(SearchPane, MovesBetweenRowsAndInsertsLineBreaks)
{
    // Focus starts in the first of three rows and goes round at both ends: up from 0 to 2, down to
    // 0, down to 1, and up to 0 again, where the typing below goes.
    for (const auto& [key, row] :
         {std::pair{Qt::Key_Up, 2}, {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0}}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(QApplication::focusWidget(), textOf(row));
    }

    StoreXML(*library().getDatabase(), {}, MakeRecord({{Field::Author, L"Smith\rJones"}}), false);
    settle();
    const int oneLine = textOf(0)->sizeHint().height();
    QTest::keyClicks(textOf(0), "smith");
    // Return itself starts the search, so a line break in the text needs this command.
    EXPECT_TRUE(runOption("search.insertReturn"));
    QTest::keyClicks(textOf(0), "jones");
    EXPECT_GT(textOf(0)->sizeHint().height(), oneLine);
    // Only the reference stored above has both names in one author field; the carriage return in
    // it has to match the line break typed in the row.
    EXPECT_EQ(search({{}}), Numbers{5});
}

// Terms chosen in the term lists take the place of what was selected in the row, on one line, and stay
// selected, so that the next choice replaces them.
TEST_F(SearchPane, TermsFromTheTermListsReplaceTheSelectionAndStaySelected)
{
    QTextEdit& text = *textOf(0);
    QTest::keyClicks(&text, "Smith and Co");
    QTextCursor cursor = text.textCursor();
    // Positions 6 to 9 select "and", with the spaces on both sides left outside, so they remain
    // around the new text.
    cursor.setPosition(6);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    text.setTextCursor(cursor);
    auto& row = dynamic_cast<SearchTermView&>(*RowsOf(pane())[0]);
    row.ReplaceSelectionWithText("Jones\rBrown");
    EXPECT_EQ(text.toPlainText(), "Smith Jones Brown Co");
    EXPECT_EQ(text.textCursor().selectedText(), "Jones Brown");
    row.ReplaceSelectionWithText("Lee");
    EXPECT_EQ(row.getEntireTextField(), "Smith Lee Co");
}

TEST_F(SearchPane, ASavedSearchComesBackAndConvertsWithItsJoints)
{
    const CPath file = folder / "Mine.qmq";
    // 1 and 2 have Smith as first author and 4 is from 1999. Joined by And instead of Or the rows
    // would find nothing, so the members checked at the end prove that the joint was saved.
    EXPECT_EQ(search({{"First Author", "Smith"}, {"Year", "1999", "Is", "Or"}}), (Numbers{1, 2, 4}));
    const QStringList saved = RowTexts(pane());
    filePanels.answer(file);
    runOption("search.save");

    runOption("search.restoreDefault");
    // The rows are empty again, so there is no search to make a group of.
    EXPECT_FALSE(runOption("search.convertToSmartGroup"));
    const std::string bytes = *CFileUtils::read(file);
    // A file cut short by 20 bytes must raise the alert and leave the rows alone.
    filePanels.answer(folder.write("Short.qmq", bytes.substr(0, bytes.size() - 20)));
    runOption("search.load");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"\"Short.qmq\" could not be opened")));
    EXPECT_EQ(RowTexts(pane()), builtInRows);

    filePanels.answer(file);
    runOption("search.load");
    EXPECT_EQ(RowTexts(pane()), saved);
    EXPECT_TRUE(runOption("search.convertToSmartGroup"));
    EXPECT_EQ(title(), "Search Smart Group - Converted Search");
    EXPECT_EQ(membersOf(groups().currentGroup().id), (Numbers{1, 2, 4}));

    // The folder Missing doesn't exist, so writing the file fails and the user has to be told.
    filePanels.answer(folder / "Missing" / "Mine.qmq");
    runOption("search.save");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not be saved")));
}

// Else New Library, whose panel opens where the last panel without a purpose chose, offered the searches'.
TEST_F(SearchPane, SearchFilesOpenAmongThemselvesAndMoveNoOtherPanel)
{
    const CPath othersFolder = OpeningFolder({});
    Enter(pane(), {{"Title", "cell"}});
    filePanels.answer(ApplicationSupportFolder() / "Searches" / "Mine.qmq");
    runOption("search.save");
    filePanels.answer(folder / "Mine.qmq");
    runOption("search.save");
    filePanels.answer(folder / "Mine.qmq");
    runOption("search.load");

    const std::vector<FilePanel> panels = filePanels.takePanels();
    // Stops the test here if a panel didn't open, as the lines below index into the list.
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0].folder, ApplicationSupportFolder() / "Searches");
    // The load panel opens where the second save went, so saving and loading share one remembered
    // folder.
    EXPECT_EQ(panels[2].folder, folder.path());
    EXPECT_EQ(OpeningFolder({}), othersFolder);
}

TEST_F(SearchPane, TheDefaultSearchKeepsAllButItsValuesUnlessItIsDamaged)
{
    const CPath file = CGlobalSearchSettings::DefaultSearchFile();
    // With the folder gone as well, setting the default has to create it again.
    CDir::remove(file.get_item(CPath::item_parent));
    Enter(pane(), {{"Title", "cell"}, {"Keywords", "x", "Word begins with", "Not"}});
    ButtonOf(pane(), "Match Words").click();
    runOption("search.setDefault");
    restart();
    EXPECT_EQ(RowTexts(pane()), (QStringList{"Title|Contains|", "Not|Keywords|Word begins with|"}));
    EXPECT_TRUE(ButtonOf(pane(), "Match Words").isChecked());

    // The first 100 bytes alone are a damaged file, so both the rows and Match Words must fall
    // back to their built-in state, with nothing taken from the part that is left.
    ASSERT_TRUE(CFileUtils::write(file, CFileUtils::read(file)->substr(0, 100)));
    restart();
    EXPECT_EQ(RowTexts(pane()), builtInRows);
    EXPECT_FALSE(ButtonOf(pane(), "Match Words").isChecked());
}

// Its searches run until they are cancelled.
class SlowSource : public ISearchSource {
public:
    std::wstring GetSearchTitle() const override { return L"Catalogue"; }
    SearchChoices<SearchScope> GetSearchOptionList() const override
    {
        return {{SearchScope::Whole, L"Anew"}};
    }
    // Gives the title "Title" to another field than the library does, so that a row can look the
    // same in both places and mean different things.
    SearchChoices<Field> GetFieldLists(SearchScope) const override { return {{Field::Year, L"Title"}}; }
    SearchChoices<SearchOp> GetSearchOperations(SearchScope, Field) const override
    {
        return {{SearchOp::Contains, L"Contains"}};
    }
    bool SearchesLocally(SearchScope) const override { return false; }
    void ConvertSearchSpec(SearchSpec&) override {}
    void Search(const SearchSpec&) override { become(Activity::Running); }
    Activity activity() const override { return m_activity; }
    void Pause(bool pause) override { become(pause ? Activity::Paused : Activity::Running); }
    void Cancel() override { become(Activity::Idle); }

private:
    void become(Activity activity)
    {
        // Set before the signal, so that a listener that asks for activity() gets the new state.
        m_activity = activity;
        emit activityChanged();
    }

    Activity m_activity = Activity::Idle;
};

TEST_F(SearchPane, OffersPausesAndCancelsAnotherSourcesSearch)
{
    auto* source = new SlowSource;
    // The window becomes the owner and deletes the source with itself.
    source->setParent(library().window());
    // Set before the group is posted, because showing the group is what calls for its source. A
    // null answer leaves every other kind of group to the library's own search.
    library().providers().find<CSearchController>()->setSourceFinder(
        [source](const GroupInfo& group) { return group.kind == GroupKind::Plain ? source : nullptr; });
    Enter(pane(), {{"Title", "cell"}});
    groups().postGroup(L"Far", records({1}).get());
    EXPECT_EQ(title(), "Catalogue");
    EXPECT_FALSE(ButtonOf(pane(), "Match Case").isEnabled());
    EXPECT_FALSE(runOption("search.convertToSmartGroup"));
    EXPECT_FALSE(runOption("search.pauseResume"));

    ButtonOf(pane(), "Search").click();
    EXPECT_TRUE(runOption("search.pauseResume"));
    // The command has just paused the search, so it now offers to resume it.
    EXPECT_EQ(stateOf("search.pauseResume", &pane()).title, "Resume");
    ButtonOf(pane(), "Cancel").click();
    EXPECT_EQ(source->activity(), ISearchSource::Activity::Idle);

    groups().selectGroup(kAllReferencesId);
    // The row is back on the library's own Title field: "cell" is in three titles, whereas in
    // Year, which the other source calls "Title", it would find nothing.
    EXPECT_EQ(search({{}}), (Numbers{1, 2, 3}));
}

} // namespace
