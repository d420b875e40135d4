/*
 * Puts one-click editing, and copying, pasting and deleting of whole rows, on top of QTableView.
 * Copying writes the selected rows as text, with the reference type under a MIME type made from
 * the table's kind; pasting asks for that type, inserts the lines and then removes the rows they
 * replace. An editor opened through edit() is filtered, so that handleEditorKey sees its key
 * presses first. Paste and Return both work out their row numbers, then close the editor, and only
 * then insert.
 */
#include "widgets/tables/QMEditableTable.h"

#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QtEndian>

QMEditableTable::QMEditableTable(const QString& kind, QWidget* parent)
    : QTableView(parent), m_mimeType("application/x-quillmark-rows." + kind)
{
    setSelectionBehavior(SelectRows);
    setEditTriggers(EditKeyPressed | AnyKeyPressed);
    // Tab leaves the grid, whose cells the arrows reach, since going round them it would never leave; in a
    // cell that is being edited it still goes on to the next.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);

    CommandTarget& target = CommandTarget::of(this);
    // There is no selection model until the table is given a model, and these checks may be asked
    // before that.
    const auto hasSelection = [this] { return selectionModel() && selectionModel()->hasSelection(); };
    target.handle(kEditCut, [this] { cut(); }, hasSelection);
    target.handle(kEditCopy, [this] { copy(); }, hasSelection);
    target.handle(kEditDelete, [this] { clearSelectedRows(); }, hasSelection);
    target.handle(kEditSelectAll, [this] { selectAll(); }, hasSelection);
    target.handle(kEditPaste, [this] { pasteAsPlainText(); }, [this] { return shouldHandlePaste(); });
}

void QMEditableTable::setReferenceType(int type, Translate translate)
{
    m_referenceType = type;
    m_translate = std::move(translate);
}

void QMEditableTable::editCell(int row, int column)
{
    const QModelIndex cell = model()->index(row, column);
    // A click below the last row comes here as row -1 and column -1, for which the model has no
    // index.
    if (!cell.isValid())
        return;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // AllEditTriggers opens the editor whatever triggers are set; a click is not among those that
    // the constructor sets.
    edit(cell, AllEditTriggers, nullptr);
}

std::vector<int> QMEditableTable::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::ranges::sort(rows);
    return rows;
}

void QMEditableTable::removeSelectedRows()
{
    const std::vector<int> rows = selectedRows();
    // From the bottom up, since a removal moves the rows below it: with 2 and 5 selected, removing
    // 2 first would turn 5 into 4.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        model()->removeRow(*row);
    clearSelection();
}

void QMEditableTable::cut()
{
    // Copying reads the selected rows, so it has to come before they go.
    copy();
    removeSelectedRows();
}

void QMEditableTable::copy() const
{
    QString text;
    for (const int row : selectedRows())
        text += textsOfRow(row).join('\t') + '\n';
    // Eight bytes, the size that shouldHandlePaste looks for. The paste reads the low four, which
    // little-endian order puts first.
    QByteArray type(sizeof(qint64), 0);
    qToLittleEndian<qint64>(m_referenceType, type.data());

    auto* data = new QMimeData;
    data->setData(m_mimeType, type);
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

// Empties the cells but keeps the rows, unlike cut.
void QMEditableTable::clearSelectedRows()
{
    for (const QModelIndex& cell : selectedIndexes())
        model()->setData(cell, QString());
}

bool QMEditableTable::shouldHandlePaste() const
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A clipboard without this type gives an empty array, which fails the size test as well.
    return data && data->data(m_mimeType).size() == sizeof(qint64);
}

void QMEditableTable::pasteAsPlainText()
{
    if (!shouldHandlePaste())
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const int fromType = qFromLittleEndian<qint32>(data->data(m_mimeType).constData());
    QStringList lines = data->text().split('\n');
    // copy ends every row with a line break, so the split leaves an empty piece after the last
    // one. An empty text leaves no lines at all, and nothing is pasted.
    lines.removeLast();

    // Read before finishEditing, which ends the editing state.
    const bool editing = state() == EditingState;
    const std::vector<int> rows = selectedRows();
    const int anchor = editing ? currentIndex().row() : rows.empty() ? -1 : rows.back();
    // Rows go in below the last selected one, or at the top when none is selected (-1 + 1 = 0).
    // While the first column of a row is being edited they go in above that row instead.
    const int firstRow = editing && currentIndex().column() == 0 ? anchor : anchor + 1;
    finishEditing();
    if (lines.isEmpty() || !insertLines(lines, firstRow, fromType))
        return;
    // The pasted rows replace the selected ones; a row being edited stays unless it is empty.
    if (!editing || (firstRow > anchor && textsOfRow(anchor).join(QString()).isEmpty())) {
        // These numbers still hold after the insertion, which was below them all. With 2 and 4
        // selected, two lines go in as 5 and 6; once 4 and 2 are removed they are rows 3 and 4.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            model()->removeRow(*row);
        clearSelection();
    }
}

bool QMEditableTable::insertLines(const QStringList& lines, int firstRow, int fromReferenceType)
{
    int row = firstRow;
    for (const QString& line : lines) {
        const QStringList texts = line.split('\t');
        // Checked line by line: rows inserted before a line that doesn't fit stay, and the caller
        // then leaves the selected rows in place.
        if (texts.size() != model()->columnCount() || !model()->insertRow(row))
            return false;
        for (int column = 0; column < texts.size(); ++column) {
            model()->setData(model()->index(row, column), m_translate && column > 0
                                                              ? m_translate(texts[column], fromReferenceType)
                                                              : texts[column]);
        }
        ++row;
    }
    return true;
}

QStringList QMEditableTable::textsOfRow(int row) const
{
    QStringList texts;
    for (int column = 0; column < model()->columnCount(); ++column)
        texts << model()->index(row, column).data(Qt::EditRole).toString();
    return texts;
}

void QMEditableTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QModelIndex cell = indexAt(event->pos());
    // A release that ends a selection of several rows, or one with a modifier key, opens no
    // editor, so rows can still be selected with the mouse.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        selectedRows().size() == 1)
        editCell(cell.row(), cell.column());
}

void QMEditableTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // Whether cut, copy, delete and select all are offered depends on the selection.
    CommandRouter::shared().invalidate();
}

bool QMEditableTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool began = QTableView::edit(index, trigger, event);
    if (QWidget* editor = began ? indexWidget(index) : nullptr) {
        // Of several event filters the one installed last is asked first, so this one sees Return
        // before the delegate's, which would just close the editor.
        editor->installEventFilter(this);
        if (shouldHandlePaste())
            CommandTarget::of(editor).handle(kEditPaste, [this] { pasteAsPlainText(); });
    }
    return began;
}

bool QMEditableTable::eventFilter(QObject* watched, QEvent* event)
{
    // Answering true keeps the key from the editor and its delegate; keys that handleEditorKey
    // doesn't want go on to them.
    if (event->type() == QEvent::KeyPress && watched == indexWidget(currentIndex()) &&
        handleEditorKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

bool QMEditableTable::handleEditorKey(const QKeyEvent& key)
{
    if (key.matches(QKeySequence::Paste) && shouldHandlePaste()) {
        pasteAsPlainText();
        return true;
    }
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // Return in row 3 gives 4 and Shift-Return gives 3. Inserting at 4 opens a row below the
    // edited one; inserting at 3 opens it above and pushes the edited one down.
    const int row = currentIndex().row() + (key.modifiers() & Qt::ShiftModifier ? 0 : 1);
    finishEditing();
    // If the model refuses the row, Return moves as it does without this option, going from the
    // last row round to the first. Logical index 0 of the header is the column shown first, even
    // if columns have been moved.
    if (m_opensRowOnReturn && model()->insertRow(row))
        editCell(row, horizontalHeader()->logicalIndex(0));
    else
        editCell(row < model()->rowCount() ? row : 0, horizontalHeader()->logicalIndex(0));
    return true;
}

void QMEditableTable::finishEditing()
{
    if (QWidget* editor = indexWidget(currentIndex())) {
        // Committing comes first, since closing alone would drop the typed text. NoHint keeps the
        // view from opening another editor.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
