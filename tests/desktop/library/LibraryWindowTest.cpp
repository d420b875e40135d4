/*
 * Adds records to the open test library, closes and reopens it, and turns a row and a field into
 * cell text or a mouse click at the right place. Cells and headers are found through columnOf(),
 * so a test needn't know where a column stands.
 */
#include "desktop/library/LibraryWindowTest.h"

#include "gateway/RecordExchange.h"

#include <QStatusBar>

#include <stdexcept>

RecordId LibraryWindowTest::add(FieldTexts fields)
{
    // The empty id makes this a new record; given the id of a stored one, StoreXML changes that
    // record instead.
    return StoreXML(*library->getDatabase(), {}, MakeRecord(fields), false);
}

std::vector<RecordId> LibraryWindowTest::addThree()
{
    return {
        add({{Field::Author, L"Adams"}, {Field::Year, L"2003"}, {Field::Title, L"Cell walls"}}),
        add({{Field::Author, L"Smith"}, {Field::Year, L"2001"}, {Field::Title, L"Gene therapy of the cell"}}),
        add({{Field::Author, L"Young"}, {Field::Year, L"2002"}, {Field::Title, L"Therapy, gene and cell"}})};
}

void LibraryWindowTest::close()
{
    // library is already null while the document closes, and window() and table() can't be used
    // until open() has set it again.
    ASSERT_TRUE(documents().closeDocument(*std::exchange(library, nullptr)));
    settle();
}

void LibraryWindowTest::open()
{
    library = documents().openLibrary(folder / "Test.qmk");
    if (library)
        activate(library->window());
}

LibraryWindowTest::Texts LibraryWindowTest::shown(Field field) const
{
    Texts texts;
    // Read from the model, not the screen, so rows scrolled out of view count too.
    for (int row = 0; row < table().rows().rowCount(); ++row)
        texts.push_back(table().rows().index(row, columnOf(field)).data().toString().toStdString());
    return texts;
}

void LibraryWindowTest::click(int row, Field field, int x) const
{
    const QRect cell = table().visualRect(table().rows().index(row, columnOf(field)));
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, {cell.left() + x, cell.center().y()});
}

void LibraryWindowTest::clickHeader(Field field) const
{
    const QHeaderView& header = table().header();
    const int section = columnOf(field);
    // The middle of the section, clear of its edges, where a press would start a resize.
    QTest::mouseClick(
        header.viewport(), Qt::LeftButton, {},
        {header.sectionViewportPosition(section) + header.sectionSize(section) / 2, header.height() / 2});
}

ElidingLabel& LibraryWindowTest::statusCounts() const
{
    // Not the status line's first label: it has a room of its own.
    for (QLabel* label : window().statusBar()->findChildren<QLabel*>()) {
        if (auto* counts = dynamic_cast<ElidingLabel*>(label))
            return *counts;
    }
    throw std::logic_error("The status line has no counts.");
}
