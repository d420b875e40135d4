/*
 * Runs the application with a small library and gives the group tests their hands and eyes:
 * clicks, drops and context menus go to the groups pane as Qt events, and rows, counts and ids are
 * read back from it and from the list. SetUp stores four references that the tests know as r1 to
 * r4. Helpers that read the pane or the list call settle() first, so that pending work is done
 * before anything is compared. Changes made through add, change or renameColumn go straight to the
 * store and not through the pane.
 */
#include "desktop/groups/GroupsTest.h"

#include "desktop/groups/view/OGroupGrid.h"
#include "desktop/groups/view/OGroupView.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "desktop/sync/SyncFeature.h"
#include "engine/store/Library.h"
#include "engine/store/sql/Connection.h"
#include "gateway/RecordExchange.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTimer>

namespace {

// From top to bottom, without those that a collapsed set hides.
QModelIndexList visibleIndexes(const QTreeView& view)
{
    QModelIndexList indexes;
    for (QModelIndex index = view.model()->index(0, 0); index.isValid(); index = view.indexBelow(index))
        indexes.push_back(index);
    return indexes;
}

} // namespace

// Takes the application's own features except syncing, so the tests run with the rest as it is.
FeatureList GroupsTest::createFeatures()
{
    FeatureList features = CreateFeatures();
    std::erase_if(features, [](const auto& feature) { return dynamic_cast<SyncFeature*>(feature.get()); });
    return features;
}

void GroupsTest::SetUp()
{
    // Must come first, since add() stores into m_library. Of the four references r2 and r3 are
    // from 2010, which yearIs(L"2010") relies on, and three have "cell" in the title.
    m_library = &launchWithLibrary();
    r1 = add({{Field::Author, L"Smith, A."}, {Field::Year, L"2001"}, {Field::Title, L"Cell growth"}});
    r2 = add({{Field::Author, L"Smith, A."}, {Field::Year, L"2010"}, {Field::Title, L"Cells divide"}});
    r3 = add({{Field::Author, L"Jones, B."}, {Field::Year, L"2010"}, {Field::Title, L"Plant cell"}});
    r4 = add({{Field::Author, L"Müller, C."}, {Field::Year, L"1999"}, {Field::Title, L"Stars"}});
    settle();
}

// After this, references and pointers into the old window are no longer valid. A failed ASSERT
// ends this function but not the test that called it.
void GroupsTest::reopen()
{
    ASSERT_TRUE(documents().closeDocument(library()));
    settle();
    m_library = documents().openLibrary(folder / "Test.qmk");
    ASSERT_TRUE(m_library);
    activate(m_library->window());
}

// Looks the pane up at each call and keeps no pointer, so it is right after reopen() too. The
// exception makes the test fail with a clear text.
OGroupView& GroupsTest::view() const
{
    for (QTreeView* tree : library().window()->findChildren<QTreeView*>()) {
        if (auto* view = dynamic_cast<OGroupView*>(tree))
            return *view;
    }
    throw std::runtime_error("The window has no groups pane.");
}

GroupsTest::Rows GroupsTest::rows()
{
    settle();
    Rows rows;
    for (const QModelIndex& index : visibleIndexes(view())) {
        // A heading is written in brackets, a group within a set with two spaces before it, and
        // the rest plainly. A group A with two references becomes "  A 2", and an empty one "  A".
        const QString form = index.data(OGroupGrid::IsHeadingRole).toBool() ? "[%1]"
                             : index.parent().isValid()                     ? "  %1"
                                                                            : "%1";
        const QString count = index.data(OGroupGrid::CountRole).toString();
        rows.push_back(
            (form.arg(index.data().toString()) + (count.isEmpty() ? "" : " " + count)).toStdString());
    }
    return rows;
}

GroupsTest::Rows GroupsTest::userRows()
{
    Rows all = rows();
    // The rows from the first heading on, so the fixed groups above it are left out. Without a
    // heading the result is empty.
    return {std::ranges::find_if(all, [](const std::string& row) { return row.starts_with('['); }),
            all.end()};
}

// Finds the first visible row of that name. A group in a folded set isn't found and gives an
// invalid index.
QModelIndex GroupsTest::indexOf(const QString& name) const
{
    settle();
    for (const QModelIndex& index : visibleIndexes(view())) {
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

GroupRow GroupsTest::rowOf(const QString& name) const
{
    // Holds as long as the view has the grid itself as its model, with no proxy between them.
    return static_cast<OGroupGrid*>(view().model())->rowAt(indexOf(name));
}

int GroupsTest::countOf(const QString& name)
{
    const QModelIndex index = indexOf(name);
    // A row without a count gives 0, as an empty value converts to that, so -1 is left to mean
    // that the row is missing.
    return index.isValid() ? index.data(OGroupGrid::CountRole).toInt() : -1;
}

std::string_view GroupsTest::iconOf(const QString& name)
{
    return rowOf(name).icon;
}

GroupsTest::Ids GroupsTest::shown()
{
    settle();
    Ids ids = IdsOf(*library().currentRecordList());
    // Sorted so that tests needn't know the list's order; they write the expected ids in ascending
    // order.
    std::ranges::sort(ids);
    return ids;
}

void GroupsTest::click(const QString& name)
{
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(indexOf(name)).center());
    // Leaves the focus in the pane, where select() takes it away. Which helper ran last thus
    // decides where the next command finds it.
    view().setFocus();
}

void GroupsTest::toggle(const QString& heading)
{
    const QRect frame = view().visualRect(indexOf(heading));
    // Clicks near the left edge of the row and not in the middle as click() does, which folds or
    // unfolds the set.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, {frame.left() + 15, frame.center().y()});
}

void GroupsTest::typeName(const QString& name)
{
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // A name can be typed just while the pane's inline editor has the focus. The check also keeps
    // the keys from going to a null widget.
    ASSERT_TRUE(editor && view().isAncestorOf(editor));
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

bool GroupsTest::runOnRow(const QString& name, const QString& commandId)
{
    const QPoint point = view().visualRect(indexOf(name)).center();
    bool ran = false;
    QTimer chooser;
    chooser.setSingleShot(true);
    // An open menu runs its own event loop, so sendEvent below doesn't return until it closes. The
    // timer is started before that and fires inside the loop. Capturing ran by reference is
    // possible because the function is still waiting then.
    chooser.callOnTimeout([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        auto* action = menu->findChild<QAction*>(commandId);
        // Closed whether or not the command can run, or the menu would go on waiting. The result
        // is false if the command is absent or disabled.
        menu->close();
        if ((ran = action && action->isEnabled()))
            action->trigger();
    });
    chooser.start(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view().viewport()->mapToGlobal(point));
    QApplication::sendEvent(view().viewport(), &event);
    activate(library().window());
    return ran;
}

void GroupsTest::select(const Ids& records)
{
    settle();
    library().selectRecords(*ListOf(records));
    view().clearFocus();
}

bool GroupsTest::drop(const QMimeData& data, const QPoint& point)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, {});
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, {});
    QDropEvent drop(point, actions, &data, Qt::LeftButton, {});
    // Sent in the order of a real drag, as a target may prepare on entering what it needs on the
    // drop.
    for (QEvent* event : std::initializer_list<QEvent*>{&enter, &move, &drop})
        QApplication::sendEvent(view().viewport(), event);
    // What the pane promises while the pointer is over a row has to be what it does on release.
    EXPECT_EQ(move.isAccepted(), drop.isAccepted());
    return drop.isAccepted();
}

bool GroupsTest::dropRecords(const Ids& records, const QString& target, ILibraryWindow* source)
{
    settle();
    source = source ? source : m_library;
    // The data get the key of the source's database and not the records, so these must be selected
    // there before the drop. The selection stays changed even if the drop is refused.
    source->selectRecords(*ListOf(records));
    QMimeData data;
    Controller::ClipSource::PutRecordListSource(data, source->getDatabase()->GetKey());
    return drop(data, view().visualRect(indexOf(target)).center());
}

bool GroupsTest::dragRow(const QString& name, const QString& target, bool onUpperHalf)
{
    const auto data = GroupDragAndDrop(groups()).Drag(rowOf(name));
    const QRect frame = view().visualRect(indexOf(target));
    // One pixel inside the upper or lower edge: for a row from 40 to 59 that is 41 or 58. A row
    // that can't be dragged gives no data, and the result is false.
    return data && drop(*data, {frame.center().x(), onUpperHalf ? frame.top() + 1 : frame.bottom() - 1});
}

RecordId GroupsTest::add(FieldTexts fields, ILibraryWindow* into)
{
    // The empty id makes a new record, whose id is returned; change() passes an existing id to
    // store over that record.
    return StoreXML(*(into ? into : m_library)->getDatabase(), {}, MakeRecord(fields), false);
}

void GroupsTest::change(const RecordId& id, Field field, const wchar_t* text)
{
    // The whole record is read and stored back, so the fields that aren't changed keep their
    // values.
    QMRecord record = RecordOf(id);
    record.SetField(field, text);
    StoreXML(*library().getDatabase(), id, record, false);
}

std::string GroupsTest::addGroup(const wchar_t* name, const Ids& records, std::string_view setId)
{
    // The list is a temporary that lives until the call ends, so postGroup can use the pointer
    // during the call but not keep it. An empty result means that the group couldn't be stored.
    return groups().postGroup(name, ListOf(records).get(), setId);
}

SearchSpec GroupsTest::yearIs(const wchar_t* year)
{
    return {.terms = {{SearchOp::And, Field::Year, L"Year", SearchOp::Is, year}}};
}

CSetSearchQuery GroupsTest::combine(const std::string& left, SearchOp joint, const std::string& right)
{
    CSetSearchQuery query;
    query.add_term(SearchOp::And, left);
    // joint stands between the two groups; the And of the first term has nothing before it to
    // join.
    query.add_term(joint, right);
    return query;
}

// Makes statements that use the old column name fail but keeps the data, so renaming it back
// repairs the library. Names of tables and columns can't be bound as parameters in SQL, hence the
// joined text.
void GroupsTest::renameColumn(const std::string& table, const std::string& from, const std::string& to)
{
    const std::string statement = "ALTER TABLE " + table + " RENAME COLUMN " + from + " TO " + to;
    Engine::Library::Of(*library().getUserDatabase()).sql().execute(statement);
}

void GroupsTest::damage(const RecordId& id)
{
    // Overwrites the stored body with as many zero bytes, so the row and its length remain while
    // the content is lost.
    Engine::Library::Of(*library().getUserDatabase())
        .sql()
        .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?", id.number);
}
