#include "desktop/library/LibraryWindowTest.h"
#include "platform/settings/PreferenceDomain.h"

using testing::ElementsAre;

namespace {

class Columns : public LibraryWindowTest {
protected:
    std::vector<int> fields() const
    {
        std::vector<int> ids;
        for (int visual = 0; visual < table().header().count(); ++visual) {
            if (const int section = table().header().logicalIndex(visual); !table().isColumnHidden(section))
                ids.push_back(static_cast<int>(table().rows().fieldOf(section)));
        }
        return ids;
    }
    MenuEntry entry(const QString& title, int column = -1) const
    {
        const auto entries = table().header().menuEntries(column);
        return *std::ranges::find(entries, title, &MenuEntry::title);
    }
    void dragHeader(int from, int to) const
    {
        QWidget* header = table().header().viewport();
        QTest::mousePress(header, Qt::LeftButton, {}, {from, 5});
        QTest::mouseMove(header, {(from + to) / 2, 5});
        QTest::mouseMove(header, {to, 5});
        QTest::mouseRelease(header, Qt::LeftButton, {}, {to, 5});
    }
};

TEST_F(Columns, TheMenuAddsBeforeTheClickedOneAndRemovesInEveryWindow)
{
    EXPECT_THAT(fields(), ElementsAre(71, 34, 4, 41, 3, 72, 13, 69, 1));
    const auto* other = static_cast<QMLibraryWindow*>(newLibrary("Other.qmk").window());
    entry("DOI", 2).run();
    EXPECT_THAT(fields(), ElementsAre(71, 34, 59, 4, 41, 3, 72, 13, 69, 1));
    EXPECT_EQ(other->tableView().rows().headerData(2, Qt::Horizontal, Qt::DisplayRole), "DOI");
    EXPECT_FALSE(entry("Label").enabled);

    while (fields().size() > 1) {
        const auto entries = table().header().menuEntries(-1);
        std::ranges::find_if(entries, &MenuEntry::checked)->run();
    }
    const auto entries = table().header().menuEntries(-1);
    EXPECT_FALSE(std::ranges::find_if(entries, &MenuEntry::checked)->enabled);
}

TEST_F(Columns, WidthsMovesAndTheSortMarkStayWithTheirFieldsBesideAnEmptySlot)
{
    ColumnLayout layout = ColumnLayout::defaults();
    layout.columns[1] = {};
    layout.store();
    const QHeaderView& header = table().header();
    const int width = header.sectionSize(columnOf(Field::Author));
    const int edge = header.sectionViewportPosition(columnOf(Field::Year)) - 1;
    dragHeader(edge, edge + 30);
    dragHeader(header.sectionViewportPosition(columnOf(Field::Author)) + 20, 2);

    close();
    open();
    EXPECT_THAT(fields(), ElementsAre(4, 71, 41, 3, 72, 13, 69, 1));
    EXPECT_EQ(table().columnWidth(columnOf(Field::Author)), width + 30);
    EXPECT_EQ(table().header().sortIndicatorSection(), columnOf(Field::Author));
}

TEST_F(Columns, OldLayoutsAreTakenOverAndMalformedOnesReplaced)
{
    const QVariantList five{3, 4, 5, 6, 7}, six{3, 4, 5, 6, 7, 12};
    const std::vector defaults{71, 34, 4, 41, 3, 72, 13, 69, 1};
    const std::pair<QVariantMap, std::vector<int>> cases[] = {
        {{{"displayFields", five}, {"displayHeadings", five}}, {71, 3, 4, 5, 6, 72, 7, 69, 1}},
        {{{"displayFields", six}, {"displayHeadings", six}}, defaults},
        {{{"displayFields", five}, {"displayHeadings", six}}, defaults},
        {{{"displayFields.v16", five + five}, {"displayHeadings.v16", five}}, defaults},
    };
    for (const auto& [stored, expected] : cases) {
        PreferenceDomain::application().setValues(stored);
        table().header().displayColumns();
        EXPECT_EQ(fields(), expected);
    }
}

} // namespace
