/*
 * Drives the reference editor for the tests by sending keys, drops and commands to real widgets
 * and by reading the library's stored state. open() and quickEdit() bring a record's editor into
 * the active window, and table() and the helpers built on it then work on whichever window is
 * active. Keys go to the widget with the focus, so a row has to be selected before typing or
 * pressing.
 */
#include "desktop/editor/EditorTest.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/failure/StatusError.h"
#include "gateway/RecordExchange.h"
#include "support/NextDialog.h"

#include <QComboBox>
#include <QDirIterator>
#include <QMimeData>
#include <QTimer>

// An empty id stores a new record. The library's list is then loaded again with all records, so
// the new one can be selected.
RecordId EditorTest::add(FieldTexts fields, RefType type)
{
    const RecordId id = StoreXML(*library->getDatabase(), {}, MakeRecord(fields, type), true);
    CBasePtr<OVServices::IRecordList> all;
    FailOnError(library->getDatabase()->GetAllRecords(all));
    library->displayRecordList(all, nullptr);
    settle();
    return id;
}

// Writes straight to the database from the stored record, so an open editor's unsaved edits are
// neither used nor touched.
void EditorTest::changeOutside(const RecordId& id, Field field, const CStyledString& text)
{
    QMRecord record = RecordOf(id);
    record.SetField(field, text);
    StoreXML(*library->getDatabase(), id, record, false);
}

void EditorTest::select(const RecordId& id)
{
    library->selectRecords(*ListOf({id}));
    settle();
}

ReferenceEditor& EditorTest::open(const RecordId& id)
{
    library->editReferences(ListOf({id}));
    auto& editor = dynamic_cast<ReferenceEditor&>(*editors().getOpenRefWinCon(id));
    activate(editor.table().window());
    return editor;
}

ReferenceEditor& EditorTest::quickEdit(const RecordId& id)
{
    activate(library->window());
    library->revealPane(Pane::QuickEdit);
    select(id);
    return dynamic_cast<ReferenceEditor&>(*editors().getQuickEditControllerForRecord(id));
}

QMRefItemTable& EditorTest::table()
{
    // The active window must hold a table, as the result is dereferenced unchecked.
    return *QApplication::activeWindow()->findChild<QMRefItemTable*>();
}

QString EditorTest::title()
{
    return QApplication::activeWindow()->windowTitle().remove("[*]");
}

QString EditorTest::shown(Field field)
{
    return table().textOf(field) ? table().textOf(field)->toPlainText() : "<no row>";
}

QString EditorTest::selectedText()
{
    return table().textOf(table().selectedField())->textCursor().selectedText();
}

void EditorTest::type(Field field, const QString& keys)
{
    // A start past the end with no length puts the caret after the text, so keys are appended.
    ASSERT_TRUE(table().selectRowUsingFieldID(field, QMRefAutoCompleteText::kMaxLength, 0));
    type(keys);
}

void EditorTest::type(const QString& keys)
{
    QTest::keyClicks(QApplication::focusWidget(), keys);
}

void EditorTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void EditorTest::chooseType(RefType type)
{
    auto* popup = table().parentWidget()->findChild<QComboBox*>();
    SelectRefType(*popup, type);
    // Qt emits activated() only for a user's choice, so it is sent by hand.
    emit popup->activated(popup->currentIndex());
}

bool EditorTest::drop(QWidget& target, const std::vector<CPath>& files)
{
    QMimeData data;
    for (const CPath& file : files)
        data.setUrls(data.urls() << QUrl::fromLocalFile(file.qstring()));
    QDragEnterEvent enter({2, 2}, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    QDropEvent release({2, 2}, Qt::CopyAction, &data, Qt::LeftButton, {});
    // A drop is sent only if the target accepted the drag, as on a real screen.
    return enter.isAccepted() && QApplication::sendEvent(&target, &release);
}

void EditorTest::inDialog(std::function<void(QDialog&)> act)
{
    OnNextDialog([act = std::move(act)](QDialog& dialog) {
        act(dialog);
        // A dialog left open would keep its command from returning.
        if (dialog.isVisible())
            dialog.reject();
    });
}

QStringList EditorTest::storedFiles() const
{
    QStringList names;
    QDirIterator files(QString::fromStdString(library->getDatabase()->GetDataFolder()), {"*.pdf", "*.png"},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        names << files.nextFileInfo().fileName();
    // The iterator promises no order, so the names are sorted for comparison.
    names.sort();
    return names;
}
