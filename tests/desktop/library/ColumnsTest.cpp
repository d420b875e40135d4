/*
 * Checks how the columns of the library list are chosen, ordered, sized and stored, by driving a
 * real window with mouse events, menu entries and preferences. Tests change something through the
 * fixture's helpers, then compare field numbers or pixel widths read back from the table. Fields
 * are named by number and widths are looked up by field, so that an expectation holds wherever a
 * column has moved. Several tests close and reopen the library in between, to tell what was stored
 * from what only the open window knew.
 */
#include "desktop/library/LibraryWindowTest.h"
#include "desktop/library/window/LibraryPanes.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "platform/settings/PreferenceDomain.h"

#include <QScrollBar>

using testing::ElementsAre;

namespace {

class Columns : public LibraryWindowTest {
protected:
    // Walks the header by visual position and maps each to its logical section, so the result
    // follows what the user sees from left to right, after moves too. Hidden sections are left
    // out.
    std::vector<int> fields() const
    {
        std::vector<int> ids;
        for (int visual = 0; visual < table().header().count(); ++visual) {
            if (const int section = table().header().logicalIndex(visual); !table().isColumnHidden(section))
                ids.push_back(static_cast<int>(table().rows().fieldOf(section)));
        }
        return ids;
    }
    // The title must be one that the menu holds, since the result of the search is dereferenced as
    // it is. The entry is returned by value because the list it comes from ends with this call.
    MenuEntry entry(const QString& title, int column = -1) const
    {
        const auto entries = table().header().menuEntries(column);
        return *std::ranges::find(entries, title, &MenuEntry::title);
    }
    // Both positions are x coordinates in the header's viewport. Where the drag starts decides
    // what it does: on a divider it resizes a column, inside a section it moves one.
    void dragHeader(int from, int to) const
    {
        QWidget* header = table().header().viewport();
        QTest::mousePress(header, Qt::LeftButton, {}, {from, 5});
        QTest::mouseMove(header, {(from + to) / 2, 5});
        QTest::mouseMove(header, {to, 5});
        QTest::mouseRelease(header, Qt::LeftButton, {}, {to, 5});
    }
    int widthOf(Field field) const { return table().columnWidth(columnOf(field)); }
    // Measures in average letters of the list's font, so that the least widths expected don't
    // depend on the font of the machine.
    int letters(int count) const { return QFontMetrics(table().font()).averageCharWidth() * count; }
    void resize(int width, int height = 900) const
    {
        window().resize(width, height);
        settle();
    }
    // Besides fitting the header without a scroll bar, no column may be wider than the title.
    void expectAllInView() const
    {
        const QHeaderView& header = table().header();
        EXPECT_LE(header.length(), header.width());
        EXPECT_FALSE(table().horizontalScrollBar()->isVisible());
        for (const Field field : fieldsShown())
            EXPECT_LE(widthOf(field), widthOf(Field::Title)) << static_cast<int>(field);
    }
    std::vector<Field> fieldsShown() const
    {
        std::vector<Field> shown;
        for (const int id : fields())
            shown.push_back(Field{id});
        return shown;
    }
};

TEST_F(Columns, FitTheListWithoutScrollingSidewaysAtTheUsualSizesInEveryLayout)
{
    for (int count = 0; count < 60; ++count) // Enough for the vertical scroll bar.
        add({{Field::Author, L"Okafor"},
             {Field::Year, L"2020"},
             {Field::Title, L"How songbirds learn: a short history of the study of song"}});
    for (const QSize size : {QSize(1256, 736), QSize(1500, 900), QSize(1896, 1016)}) {
        for (const LibraryPanes::Layout& layout : LibraryPanes::kLayouts) {
            SCOPED_TRACE(QString("%1 wide, %2").arg(size.width()).arg(layout.title).toStdString());
            ASSERT_TRUE(choose("window.layout", layout.title));
            resize(size.width(), size.height());
            expectAllInView();
            EXPECT_GE(widthOf(Field::Author), letters(10));
            EXPECT_GE(widthOf(Field::SecondaryTitle), letters(10));
            // The title's least depends on the window: 20 letters at 1256 wide, 40 at 1500 and
            // 1896.
            EXPECT_GE(widthOf(Field::Title), letters(size.width() >= 1500 ? 40 : 20));
        }
    }

    entry("DOI", 2).run(); // Ten columns.
    ASSERT_TRUE(choose("window.layout", "Panel at the Right, Split"));
    resize(1500);
    expectAllInView();
}

TEST_F(Columns, AWidthThatTheUserChoseStaysAndTheTitleTakesWhatTheWindowGains)
{
    resize(1500);
    const int author = widthOf(Field::Author), title = widthOf(Field::Title);
    // The last pixel before Year begins, which is the divider at Author's right edge. This holds
    // only while Author stands directly left of Year.
    const int edge = table().header().sectionViewportPosition(columnOf(Field::Year)) - 1;
    dragHeader(edge, edge + 40);
    EXPECT_EQ(widthOf(Field::Author), author + 40);
    EXPECT_EQ(widthOf(Field::Title), title - 40);
    expectAllInView();

    std::map<Field, int> before;
    for (const Field field : fieldsShown())
        before[field] = widthOf(field);
    resize(1800);
    EXPECT_EQ(widthOf(Field::Author), author + 40);
    // Adds up what all columns but the title gained from the 300 pixels. They may grow a little,
    // but the title must gain more than all of them together.
    int othersGained = 0;
    for (const Field field : fieldsShown())
        othersGained += field == Field::Title ? 0 : widthOf(field) - before[field];
    EXPECT_GT(widthOf(Field::Title) - before[Field::Title], othersGained);
    expectAllInView();

    close();
    open();
    // The chosen width is stored as it is, while the title's is stored as 0: it follows from the
    // window and isn't a choice to keep.
    const ColumnLayout stored = ColumnLayout::stored();
    EXPECT_EQ(stored.columns[columnOf(Field::Author)].width, author + 40);
    EXPECT_EQ(stored.columns[columnOf(Field::Title)].width, 0);
}

TEST_F(Columns, ADividerRightOfTheTitleStaysWhereItWasLetGo)
{
    for (const Field dragged : {Field::SecondaryTitle, Field::ReferenceType}) {
        SCOPED_TRACE(static_cast<int>(dragged));
        resize(1560);
        const QHeaderView& header = table().header();
        // Reckoned from the dragged column's own start and width, not from its neighbour's,
        // because the last column has no neighbour to the right.
        const int edge = header.sectionViewportPosition(columnOf(dragged)) + widthOf(dragged) - 1;
        const int width = widthOf(dragged), title = widthOf(Field::Title);
        QWidget* viewport = header.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, {edge, 5});
        QTest::mouseMove(viewport, {edge + 15, 5});
        QTest::mouseMove(viewport, {edge + 30, 5});
        // Taken while the button is still down. Letting go must not shift any column from where
        // the user saw it during the drag, and neither may reopening at the same window width.
        std::map<Field, int> seen;
        for (const Field field : fieldsShown())
            seen[field] = widthOf(field);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, {edge + 30, 5});
        settle();
        EXPECT_EQ(widthOf(dragged), width + 30);
        for (const Field field : fieldsShown())
            EXPECT_EQ(widthOf(field), seen[field]) << static_cast<int>(field);
        expectAllInView();
        // The title makes room only for the last column, which has none beside it to the right.
        if (dragged == Field::SecondaryTitle)
            EXPECT_EQ(widthOf(Field::Title), title);

        close();
        open();
        resize(1560);
        for (const Field field : fieldsShown())
            EXPECT_EQ(widthOf(field), seen[field]) << static_cast<int>(field);
    }
}

TEST_F(Columns, TheMenuAddsBeforeTheClickedOneAndRemovesInEveryWindow)
{
    EXPECT_THAT(fields(), ElementsAre(71, 34, 4, 41, 3, 72, 13, 69, 1));
    const auto* other = static_cast<QMLibraryWindow*>(newLibrary("Other.qmk").window());
    // Column 2 holds field 4, so DOI, field 59, goes in third, between 34 and 4.
    entry("DOI", 2).run();
    EXPECT_THAT(fields(), ElementsAre(71, 34, 59, 4, 41, 3, 72, 13, 69, 1));
    EXPECT_EQ(other->tableView().rows().headerData(2, Qt::Horizontal, Qt::DisplayRole), "DOI");
    EXPECT_FALSE(entry("Label").enabled);

    // The entries are fetched anew in each pass, since running one changes which are checked. Each
    // pass unchecks the first checked entry, until one column is left.
    while (fields().size() > 1) {
        const auto entries = table().header().menuEntries(-1);
        std::ranges::find_if(entries, &MenuEntry::checked)->run();
    }
    const auto entries = table().header().menuEntries(-1);
    // The last column can't be removed, so the list is never without any.
    EXPECT_FALSE(std::ranges::find_if(entries, &MenuEntry::checked)->enabled);
}

TEST_F(Columns, WidthsMovesAndTheSortMarkStayWithTheirFieldsBesideAnEmptySlot)
{
    ColumnLayout layout = ColumnLayout::defaults();
    // Empties the slot of field 34, so that the visible columns no longer match the slots one to
    // one. Widths, moves and the sort mark could then land on the wrong field if they were kept by
    // visible position.
    layout.columns[1] = {};
    layout.store();
    const QHeaderView& header = table().header();
    const int width = header.sectionSize(columnOf(Field::Author));
    const int edge = header.sectionViewportPosition(columnOf(Field::Year)) - 1;
    dragHeader(edge, edge + 30);
    // Takes Author 20 pixels in, clear of its divider, and drops it at the far left, ahead of
    // field 71.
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
    // Five fields with five headings are taken over: they replace 34, 4, 41, 3 and 13 in turn,
    // while 71, 72, 69 and 1 keep their places. Six of each, or lists of unequal length, such as
    // ten fields with five headings, give the defaults.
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

TEST_F(Columns, DatesFitInTheListFontOfAnySizeWhateverTheHeading)
{
    // Holds the current default locale, which is shared by the whole process and is put back at
    // the end. The checks between are EXPECTs, which carry on after a failure, so that the last
    // line is still reached.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ColumnLayout layout = ColumnLayout::defaults();
    // A heading this short can't widen the column, so its width has to come from the dates.
    layout.columns[columnOf(Field::LastUpdated)].heading = "On";
    layout.store();
    window().resize(1500, 800);
    for (const double size : {9.0, 20.0}) {
        PreferenceDomain::application().setValues(
            {{"prefFontsLibraryFont", QApplication::font().family()}, {"prefFontsLibraryFontSize", size}});
        // The new font is stored first and announced after, so that whoever handles the message
        // reads the new values.
        Controller::MessageBus::application().Send(
            PreferencesChanged{.panels = {PreferencePanel::DisplayFonts}});
        // Measured in bold, which usually runs wider than the plain font, and with a day and month
        // of two digits each, to make the date a long one.
        QFont bold = table().font();
        bold.setBold(true);
        const QString date = QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
        EXPECT_GT(table().columnWidth(columnOf(Field::LastUpdated)),
                  QFontMetrics(bold).horizontalAdvance(date))
            << size;
    }
    QLocale::setDefault(before);
}

TEST_F(Columns, IconsAndStarsAreAsTallAsTheLinesOfTheListFont)
{
    window().resize(1500, 800);
    for (const double size : {9.0, 27.0}) {
        PreferenceDomain::application().setValues(
            {{"prefFontsLibraryFont", QApplication::font().family()}, {"prefFontsLibraryFontSize", size}});
        Controller::MessageBus::application().Send(
            PreferencesChanged{.panels = {PreferencePanel::DisplayFonts}});
        // Read after the font has changed, so that the bounds grow with it. A column of icons must
        // be wider than one line is tall, and the rating must hold five stars of that size: with
        // lines of 40 pixels, at least 200.
        const int line = table().fontMetrics().height();
        for (const Field field : {Field::ReadStatus, Field::FileAttachments})
            EXPECT_GT(table().columnWidth(columnOf(field)), line) << size;
        EXPECT_GE(table().columnWidth(columnOf(Field::Rating)), 5 * line) << size;
    }
}

} // namespace
