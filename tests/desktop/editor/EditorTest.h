#pragma once

#include "desktop/editor/ReferenceEditor.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QDialog>

// The application with one library open, and the gestures of someone who edits its references.
class EditorTest : public ApplicationTest {
protected:
    void SetUp() override { library = &launchWithLibrary(); }

    // Stores a record, and shows all there are in the order of their numbers.
    RecordId add(FieldTexts fields, RefType type = gDefaultRefType);
    // As sync would.
    void changeOutside(const RecordId& id, Field field, const CStyledString& text);
    void select(const RecordId& id);

    IReferenceEditors& editors() const { return *library->providers().find<IReferenceEditors>(); }
    // Both make their window the active one.
    ReferenceEditor& open(const RecordId& id);
    ReferenceEditor& quickEdit(const RecordId& id);
    // That of the active window.
    static QMRefItemTable& table();
    static QString title();
    static QString shown(Field field);
    static QString selectedText();

    // Puts the caret at the end of the field, and types there.
    static void type(Field field, const QString& keys);
    static void type(const QString& keys);
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    static void chooseType(RefType type);
    // False when the widget refuses the files.
    static bool drop(QWidget& target, const std::vector<CPath>& files);
    // Does this in the next modal dialog.
    static void inDialog(std::function<void(QDialog&)> act);

    // The names of the attachments and figures that the library keeps, sorted.
    QStringList storedFiles() const;

    ILibraryWindow* library = nullptr;
};

inline const std::wstring kSaveQuestion = L"Save changes to record?";
