/*
 * Drives the dialogs that create and edit groups, both smart ones, which hold a search, and
 * combined ones, which join other groups. A test hands runDialog a command and a function that
 * fills in the open dialog and closes it, then compares the resulting members with record numbers.
 * The edit command works on the current group. Posting a smart or combined group makes it current,
 * so several tests open the editor straight after a post, while others call selectGroup first.
 */
#include "desktop/search/SearchTest.h"
#include "desktop/search/rows/CSearchCriteriaRow.h"
#include "foundation/search/SearchSpec.h"
#include "gateway/RecordExchange.h"
#include "gateway/setsearch/CSetSearchQuery.h"
#include "widgets/QuillmarkStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTextEdit>

namespace {

// The helpers post under fixed names, S and C, because the tests look for those names in the
// dialogs' rows and popups.
class GroupEditors : public SearchTest {
protected:
    // Looks at direct children only, so a line edit nested deeper in the dialog is not taken for
    // the name. The result is dereferenced unchecked: the dialog must have such a child.
    static QLineEdit& nameOf(const QWidget& dialog)
    {
        return *dialog.findChild<QLineEdit*>({}, Qt::FindDirectChildrenOnly);
    }

    // Returns the id of a smart group that finds records 2 and 3, until a test changes a year. Its
    // single term has nothing before it to be joined to, hence Omit.
    static std::string postYear2010(std::string_view setId = {})
    {
        return groups().postSmartGroup(
            L"S", {.terms = {{SearchOp::Omit, Field::Year, L"Year", SearchOp::Is, L"2010"}}}, setId);
    }

    // Adds the terms in the order given, which is also the order of the editor's rows. The first
    // term's joint does not appear in its row.
    static std::string postCombined(const std::vector<CSetSearchQuery::Term>& terms)
    {
        CSetSearchQuery query;
        for (const auto& [joint, id] : terms)
            query.add_term(joint, id);
        return groups().postCombinedGroup(L"C", query);
    }

    // Numbers count from 1 but ids from 0, so setYear(4, ...) writes to ids[3]. A number of 0
    // would index out of range.
    void setYear(int number, const wchar_t* year)
    {
        StoreXML(*library().getDatabase(), ids[number - 1], MakeRecord({{Field::Year, year}}), false);
    }
};

TEST_F(GroupEditors, ASmartGroupNeedsANameAndASearchAndFollowsEdits)
{
    runDialog("groups.createSmart", [](QWidget& dialog) {
        EXPECT_EQ(nameOf(dialog).text(), qLocalString("IDS_GROUP_CONTROLLER_SMART"));
        EXPECT_EQ(RowsOf(dialog).size(), 3);
        EXPECT_FALSE(ButtonOf(dialog, "OK").isEnabled());
        Enter(dialog, {{"Year", "2010", "Is"}});
        nameOf(dialog).setText("  ");
        EXPECT_FALSE(ButtonOf(dialog, "OK").isEnabled());
        nameOf(dialog).setText("S");
        // Return in a row's value field accepts the dialog, as OK would. The two rows left blank
        // are not stored: the editor below opens with one.
        QTest::keyClick(RowsOf(dialog)[0]->findChild<QTextEdit*>(), Qt::Key_Return);
    });
    const GroupInfo smart = groups().currentGroup();
    EXPECT_EQ(smart.name, L"S");
    EXPECT_EQ(showing(), (Numbers{2, 3}));
    // The group is not saved again, so record 4 can join it only if the search is run afresh.
    setYear(4, L"2010");
    EXPECT_EQ(membersOf(smart.id), (Numbers{2, 3, 4}));

    // Cancel has to come first. Both rounds expect to open on 2010, and Save replaces it with
    // 2001.
    for (const auto& [button, members] : {std::pair{"Cancel", Numbers{2, 3, 4}}, {"Save", {1}}}) {
        runDialog("groups.edit", [button](QWidget& dialog) {
            EXPECT_EQ(RowTexts(dialog), QStringList{"Year|Is|2010"});
            Enter(dialog, {{"Year", "2001"}});
            ButtonOf(dialog, button).click();
        });
        EXPECT_EQ(membersOf(smart.id), members);
    }
}

TEST_F(GroupEditors, TheOptionsButtonHoldsItsTitleAndArrowInALargeFont)
{
    runDialog("groups.createSmart", [](QWidget& dialog) {
        QFont large = dialog.font();
        large.setPointSize(30);
        dialog.setFont(large);
        // The larger font changes the size hints, so the dialog is laid out again before anything
        // is measured.
        dialog.adjustSize();
        auto& options = static_cast<QPushButton&>(ButtonOf(dialog, "Options"));
        QStyleOptionButton option;
        option.initFrom(&options);
        // initFrom copies only the general widget state, so the menu flag is added by hand for the
        // style to count the arrow.
        option.features |= QStyleOptionButton::HasMenu;
        const int room =
            options.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &options).width() -
            options.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &options);
        EXPECT_GE(room, options.fontMetrics().horizontalAdvance(options.text()));
        ButtonOf(dialog, "Cancel").click();
    });
}

TEST_F(GroupEditors, ASmartGroupsValueSurvivesRestartsAndEdits)
{
    // The bracket, parentheses and trailing backslash are characters that a query syntax or an
    // escaping step could alter.
    setYear(4, LR"(a]b(c)\)");
    runDialog("groups.createSmart", [](QWidget& dialog) {
        Enter(dialog, {{"Year", R"(a]b(c)\)"}, {"Author", "Jones", "Field begins with", "Or"}});
        ButtonOf(dialog, "OK").click();
    });
    const std::string id = groups().currentGroup().id;
    // The second round reads what the first one saved, so escaping that piles up with each save
    // would show there.
    for (int round = 0; round < 2; ++round) {
        restart();
        groups().selectGroup(id);
        runDialog("groups.edit", [](QWidget& dialog) {
            EXPECT_EQ(RowTexts(dialog),
                      (QStringList{R"(Year|Contains|a]b(c)\)", "Or|Author|Field begins with|Jones"}));
            ButtonOf(dialog, "Save").click();
        });
        // Record 4 matches by its year, and record 3 by the author term joined with Or.
        EXPECT_EQ(membersOf(id), (Numbers{3, 4}));
    }
}

// Each row is a row of widgets, and thousands took minutes to lay out.
TEST_F(GroupEditors, ASmartGroupOfThousandsOfRowsIsEditedAnew)
{
    SearchSpec search;
    for (int year = 0; year < 1000; ++year)
        search.terms.push_back({SearchOp::Or, Field::Year, L"Year", SearchOp::Is, std::to_wstring(year)});
    groups().postSmartGroup(L"Many", search);
    // Instead of a thousand rows the editor opens with one blank row, and cancelling keeps the
    // group.
    runDialog("groups.edit", [](QWidget& dialog) {
        EXPECT_EQ(RowsOf(dialog).size(), 1);
        EXPECT_EQ(RowTexts(dialog).front(), "Any Field|Contains|");
        ButtonOf(dialog, "Cancel").click();
    });
    EXPECT_EQ(groups().currentGroup().name, L"Many");
}

TEST_F(GroupEditors, CombinesTwoGroupsOrMore)
{
    const std::string set = groups().createGroupSet(L"Mine");
    groups().postGroup(L"A", records({1, 2}).get(), set);
    postYear2010(set);
    runDialog("groups.createFromGroups", [](QWidget& dialog) {
        EXPECT_EQ(RowTexts(dialog), (QStringList{"Select a group", "And|Select a group"}));
        EXPECT_FALSE(ButtonOf(dialog, "Remove this row").isEnabled());
        Choose(*RowsOf(dialog)[0], "Group", "A");
        EXPECT_FALSE(ButtonOf(dialog, "Create").isEnabled());
        // Three rows now exist and the middle one stays unchosen. It is left out on creation, as
        // the editor shows just A and S afterwards.
        ButtonOf(*RowsOf(dialog)[0], "Add a row").click();
        Choose(*RowsOf(dialog)[2], "Group", "S");
        ButtonOf(dialog, "Create").click();
    });
    const GroupInfo combined = groups().currentGroup();
    EXPECT_EQ(combined.name, wLocalString("IDS_NEW_CREATE_FROM_GROUPS_NAME"));
    // A holds 1 and 2, S finds 2 and 3, and And keeps what they share: 2.
    EXPECT_EQ(showing(), Numbers{2});

    runDialog("groups.edit", [](QWidget& dialog) {
        EXPECT_EQ(RowTexts(dialog), (QStringList{"A", "And|S"}));
        // The whole list is compared: the cue, the set's title as a heading, then its groups. The
        // combined group being edited is not offered as a term of itself.
        EXPECT_EQ(ItemsOf(PopupOf(dialog, "Group")), (QStringList{"Select a group", "Mine", "A", "S"}));
        Choose(*RowsOf(dialog)[1], "Operator", "Not");
        nameOf(dialog).setText("A only");
        ButtonOf(dialog, "Save").click();
    });
    EXPECT_EQ(groups().currentGroup().name, L"A only");
    // Not takes S's 2 and 3 away from A's 1 and 2, leaving 1. The id is the one from before the
    // edit, so saving changes the group in place.
    EXPECT_EQ(membersOf(combined.id), Numbers{1});
}

// The dialog holds 10 rows: a stored group of hundreds of terms filled it with all of them.
TEST_F(GroupEditors, ACombinedGroupOfMoreTermsThanRowsIsEditedAnew)
{
    const std::string a = groups().postGroup(L"A", records({1, 2}).get());
    // 11 is the first count past the limit of 10, and 300 is far beyond it.
    for (const std::size_t count : {std::size_t{11}, std::size_t{300}}) {
        postCombined(std::vector<CSetSearchQuery::Term>(count, {SearchOp::Or, a}));
        runDialog("groups.edit", [](QWidget& dialog) {
            EXPECT_EQ(RowTexts(dialog), (QStringList{"Select a group", "And|Select a group"}));
            ButtonOf(dialog, "Cancel").click();
        });
        EXPECT_EQ(showing(), (Numbers{1, 2})) << count;
    }
}

// In the programs' style, whose lists are a delegate's and not a menu's, a row without an icon was shorter,
// and the frame of the current row, at first the cue, was drawn over the descenders of its letters.
TEST_F(GroupEditors, TheGroupsPopupsCueAndHeadingsAreAsTallAsItsGroups)
{
    groups().postGroup(L"A", records({1}).get(), groups().createGroupSet(L"Mine"));
    runDialog("groups.createFromGroups", [](QWidget& dialog) {
        QComboBox& popup = PopupOf(dialog, "Group");
        QuillmarkStyle style;
        popup.setStyle(&style);
        const int groupHeight = popup.view()->sizeHintForRow(popup.findText("A"));
        for (const QString& title : {"Select a group", "Mine"})
            EXPECT_EQ(popup.view()->sizeHintForRow(popup.findText(title)), groupHeight)
                << title.toStdString();
        // A widget does not own the style set on it, and this one is local to the function. The
        // popup must let go of it before it is destroyed.
        popup.setStyle(nullptr);
        ButtonOf(dialog, "Cancel").click();
    });
}

TEST_F(GroupEditors, EditingACombinedGroupDropsNoTerm)
{
    const std::string set = groups().createGroupSet(L"Gone");
    const std::string unfiled = groups().postGroup(L"Loose", records({1}).get(), set);
    // Removing the set leaves its group in place, now without a set, and the popup must still list
    // it.
    groups().removeGroupSet(set);
    const std::string smart = postYear2010();
    // Loose holds 1 and S finds 2 and 3, so this group is empty and the Not term below takes
    // nothing away.
    const std::string inner = postCombined({{SearchOp::And, unfiled}, {SearchOp::And, smart}});
    // Eight terms and the two added next make 10, which fills the dialog. That is why no row can
    // be added, and why mid(7) yields the last three rows.
    std::vector<CSetSearchQuery::Term> terms(8, {SearchOp::Or, smart});
    terms.insert(terms.end(), {{SearchOp::Or, unfiled}, {SearchOp::Not, inner}});
    const std::string id = postCombined(terms);

    // The second round shows whether the first Save kept the terms. The members alone could not
    // reveal a lost Not term, since it excludes no record.
    for (int round = 0; round < 2; ++round) {
        runDialog("groups.edit", [](QWidget& dialog) {
            EXPECT_EQ(RowTexts(dialog).mid(7), (QStringList{"Or|S", "Or|Loose", "Not|C"}));
            EXPECT_TRUE(ItemsOf(PopupOf(dialog, "Group")).contains("Loose"));
            EXPECT_FALSE(ButtonOf(dialog, "Add a row").isEnabled());
            ButtonOf(dialog, "Save").click();
        });
    }
    EXPECT_EQ(membersOf(id), (Numbers{1, 2, 3}));
}

TEST_F(GroupEditors, ACombinedGroupIsEmptyUntilItsDeletedGroupIsReplaced)
{
    const std::string a = groups().postGroup(L"A", records({1, 2}).get());
    groups().postGroup(L"B", records({4}).get());
    const std::string smart = postYear2010();
    const std::string id = postCombined({{SearchOp::And, a}, {SearchOp::Or, smart}, {SearchOp::Or, smart}});
    groups().deleteGroup(a);
    // S still finds 2 and 3 and is joined with Or, yet a single deleted term empties the whole
    // group.
    EXPECT_EQ(membersOf(id), Numbers{});

    groups().selectGroup(id);
    runDialog("groups.edit", [](QWidget& dialog) {
        EXPECT_EQ(RowTexts(dialog).front(), "(Deleted group)");
        // Saving stays barred until the deleted group's row is given another group.
        EXPECT_FALSE(ButtonOf(dialog, "Save").isEnabled());
        Choose(*RowsOf(dialog)[0], "Group", "B");
        ButtonOf(dialog, "Save").click();
    });
    // B brings in 4 and the untouched S terms 2 and 3. Naming S twice adds nothing.
    EXPECT_EQ(membersOf(id), (Numbers{2, 3, 4}));
}

} // namespace
