
/*
 * Drives the citation dialog, and the ribbon and context-menu commands around it, against a
 * document whose citations are already formatted. A test queues its handlers with dialogs.answer()
 * before it runs the command, because the dialog opens inside run(); handlers are used up in the
 * order in which dialogs open, so one for a nested dialog is queued after its parent's. Inside a
 * handler the outline is worked by group and entry. Results are read back afterwards from the
 * fields' data, the shown text, the alerts or the document's revision.
 */
#include "support/addin/AddinTest.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class EditCitationsTest : public AddinTest {
protected:
    // Formatting here means that a test starts from fields: group 0 holds Smith #1 and Jones #2,
    // group 1 Brown #3, group 2 Jones #2. The totals and record numbers expected below follow from
    // this text.
    EditCitationsTest()
    {
        write(L"{Smith, 2000 #1;Jones, 1999 #2} and {Brown, 2010 #3} or {Jones, 1999 #2}.");
        run("QMFormatBibliography");
    }

    // Both indexes count from zero in the outline as it stands now, so removing a group's last
    // citation shifts the groups after it. The row must exist, as QTreeWidget returns null for an
    // index out of range.
    static void select(Dialog dialog, int group, int entry)
    {
        QTreeWidget& outline = dialog.find<QTreeWidget>();
        outline.setCurrentItem(outline.topLevelItem(group)->child(entry));
    }

    // For each field, its record numbers and pages.
    std::vector<std::wstring> cited() const
    {
        // Citations of one field are run together without a separator: "#2#1@4" is record 2
        // followed by record 1 with pages 4.
        std::vector<std::wstring> fields;
        for (const WT::CitationPtr& field : model()->GetCitations()) {
            fields.emplace_back();
            for (const WT::Citation& citation : field->GetData())
                fields.back() +=
                    L"#" + citation.RecNum + (citation.Pages.empty() ? L"" : L"@" + citation.Pages);
        }
        return fields;
    }
};

TEST_F(EditCitationsTest, TheDocumentFollowsOnOk)
{
    dialogs.answer([](Dialog dialog) {
        EXPECT_THAT(dialog.labels(), HasSubstr("Totals: 3 Citation Groups, 4 Citations, 3 References"));
        // Smith takes its pages along when it moves behind Jones, so the first field ends as #2#1.
        select(dialog, 0, 0);
        dialog.type("Pages:", "4;5");
        dialog.press("Move Down");
        select(dialog, 1, 0);
        dialog.press("Remove Citation");
        // Brown was alone in its group, so the group went with it and the insertion lands in the
        // one that followed: Jones there gets Smith behind it.
        dialog.press("Insert Citation…");
        // Four citations less Brown plus the new Smith make four again, now in two groups and of
        // two references.
        EXPECT_THAT(dialog.labels(), HasSubstr("Totals: 2 Citation Groups, 4 Citations, 2 References"));
        dialog.press("OK");
    });
    dialogs.answer([](Dialog search) {
        search.search("Smith");
        search.press("Insert");
    });
    run("QMEditCitations");
    // The semicolon typed in the pages is stored with a backtick before it, since a bare one
    // separates citations in a group.
    EXPECT_THAT(cited(), ElementsAre(L"#2#1@4`;5", L"#2#1"));
    EXPECT_THAT(text(), testing::Not(HasSubstr(L"Brown")));
}

TEST_F(EditCitationsTest, NothingIsWrittenOnCancelOrWithoutEdits)
{
    // The revision would show a rewrite even where the text came out the same.
    const std::uint64_t revision = document->Revision();
    dialogs.answer([](Dialog dialog) { dialog.press("Remove Citation"); });
    run("QMEditCitations");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& outline = dialog.find<QTreeWidget>();
        outline.header()->setSortIndicator(1, Qt::DescendingOrder);
        // Sorted by column 1 the outline has the four citations as top-level rows instead of three
        // headings. The assertion leaves the handler on failure, before a missing row is used.
        ASSERT_EQ(outline.topLevelItemCount(), 4);
        EXPECT_EQ(outline.topLevelItem(0)->text(1), "2");
        EXPECT_EQ(outline.topLevelItem(0)->text(2), "Library");
        dialog.press("OK");
    });
    run("QMEditCitations");
    EXPECT_EQ(document->Revision(), revision);
}

TEST_F(EditCitationsTest, EditsStayWithTheirFieldsAfterAToolHasAppliedSome)
{
    dialogs.answer([&](Dialog dialog) {
        // Once Brown's group is gone, index 1 means the last Jones. The pages typed below must
        // therefore reach the third of the original fields, which is the second one left.
        select(dialog, 1, 0);
        dialog.press("Remove Citation");
        dialog.press("Configure Bibliography…");
        select(dialog, 1, 0);
        dialog.type("Pages:", "7");

        dialog.press("Update Citations and Bibliography");
        settle();
        // This is Jones in the first group; choosing Brown in the search replaces record 2 by 3
        // and gives #1#3.
        select(dialog, 0, 1);
        dialog.press("Update from My Library…");
        dialog.press("OK");
    });
    dialogs.answer([](Dialog settings) { settings.press("Cancel"); });
    dialogs.answer([](Dialog search) {
        search.search("Brown");
        search.press("Insert");
    });
    run("QMEditCitations");
    EXPECT_THAT(cited(), ElementsAre(L"#1#3", L"#2@7"));
}

// A heading is no citation to edit: a click on it keeps the one selected, and the keys pass over it.
TEST_F(EditCitationsTest, AHeadingIsNeverSelected)
{
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& outline = dialog.find<QTreeWidget>();
        const auto expectSelected = [&](QTreeWidgetItem* item) {
            EXPECT_EQ(outline.selectedItems(), QList{item});
        };
        QTreeWidgetItem* const smith = outline.topLevelItem(0)->child(0);
        QTreeWidgetItem* const jones = outline.topLevelItem(0)->child(1);
        QTreeWidgetItem* const brown = outline.topLevelItem(1)->child(0);
        select(dialog, 1, 0);
        // Heading 1 is that of Brown's own group and heading 0 that of another; neither click may
        // take the selection away.
        for (const int heading : {0, 1}) {
            QTest::mouseClick(outline.viewport(), Qt::LeftButton, {},
                              outline.visualItemRect(outline.topLevelItem(heading)).center());
            expectSelected(brown);
        }
        // Arrow keys move from the current item, so Brown is made current again before they are
        // tried.
        outline.setCurrentItem(brown);
        QTest::keyClick(&outline, Qt::Key_Up);
        expectSelected(jones);
        QTest::keyClick(&outline, Qt::Key_Down);
        expectSelected(brown);
        // The first row is a heading, so Home has to stop at the entry below it, and Up from there
        // has nowhere to go.
        QTest::keyClick(&outline, Qt::Key_Home);
        expectSelected(smith);
        QTest::keyClick(&outline, Qt::Key_Up);
        expectSelected(smith);
    });
    run("QMEditCitations");
}

TEST_F(EditCitationsTest, TheContextMenuChangesASingleCitation)
{
    EXPECT_FALSE(control("QM.Context").isVisible());
    RangeOf(document, L"Smith")->Select();
    EXPECT_TRUE(control("QM.Context").isVisible());
    // The field at Smith holds two citations, and the command needs a single one, as Brown's field
    // has.
    EXPECT_FALSE(control("QM.ExcludeYear").isEnabled());

    RangeOf(document, L"Brown")->Select();
    EXPECT_TRUE(control("QM.DefaultFormat").isPressed());
    control("QM.ExcludeYear").press();
    settle();
    EXPECT_EQ(citations().at(1), L"(Brown)");
}

TEST_F(EditCitationsTest, OnlyCitedReferencesAreOpenedInTheLibrary)
{
    RangeOf(document, L" and ")->Select();
    run("QMEditLibraryReferences");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"no cited reference")));

    write(L"Typed {Smith, 2000 #1}.");
    // Offset 10 lies inside the braces, between the i and the t of Smith. A temporary citation is
    // enough for opening the reference, while the dialog needs a formatted one.
    model()->GetSelection()->SetRange(10, 10);
    run("QMEditLibraryReferences");
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    run("QMEditCitations");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"no formatted citations")));
}

// The headings of the groups take the colours of a theme that the desktop turns to while the dialog is open,
// where they kept those of the theme it opened in.
TEST_F(EditCitationsTest, HeadingsFollowAChangeOfTheme)
{
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& outline = dialog.find<QTreeWidget>();
        // Without rows the loop below would pass without having checked a colour.
        ASSERT_GT(outline.topLevelItemCount(), 0);
        QPalette dark = outline.palette();
        dark.setColor(QPalette::AlternateBase, QColor(35, 38, 41));
        outline.window()->setPalette(dark); // as a change of the application's reaches its windows
        for (int row = 0; row < outline.topLevelItemCount(); ++row)
            EXPECT_EQ(outline.topLevelItem(row)->background(0).color(), QColor(35, 38, 41)) << row;
    });
    run("QMEditCitations");
}

// A group's heading spans the columns of its row, and does so again once the list is sorted by another column
// and back.
TEST_F(EditCitationsTest, HeadingsSpanTheirRows)
{
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& outline = dialog.find<QTreeWidget>();
        const auto expectSpanned = [&] {
            ASSERT_EQ(outline.topLevelItemCount(), 3);
            for (int row = 0; row < outline.topLevelItemCount(); ++row) {
                EXPECT_TRUE(outline.topLevelItem(row)->isFirstColumnSpanned()) << row;
                EXPECT_FALSE(outline.topLevelItem(row)->child(0)->isFirstColumnSpanned()) << row;
            }
        };
        expectSpanned();
        // Sorting by column 1 takes the headings away and column 0 brings them back. The view
        // keeps the span for a particular row, so new rows need it set again.
        outline.header()->setSortIndicator(1, Qt::DescendingOrder);
        outline.header()->setSortIndicator(0, Qt::AscendingOrder);
        expectSpanned();
    });
    run("QMEditCitations");
}
