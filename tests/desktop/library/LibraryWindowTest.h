#pragma once

#include "desktop/library/list/QMLibraryHeaderView.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/preview/QMPreviewView.h"
#include "desktop/library/window/QMLibraryWindow.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/forms/ElidingLabel.h"

#include <gmock/gmock.h>

// The application with a new library, whose window is driven as a user would.
class LibraryWindowTest : public ApplicationTest {
protected:
    using Texts = std::vector<std::string>;

    LibraryWindowTest() : library(&launchWithLibrary()) {}

    RecordId add(FieldTexts fields);
    // Adams 2003, Smith 2001, Young 2002: in the order that a new library shows them.
    std::vector<RecordId> addThree();
    void close();
    void open();

    QMLibraryWindow& window() const { return *static_cast<QMLibraryWindow*>(library->window()); }
    QMLibraryView& table() const { return window().tableView(); }
    int columnOf(Field field) const { return table().rows().columns().slotOf(field); }
    Texts shown(Field field = Field::Author) const;
    Texts selected() const { return TextsOf(*library->GetSelectedRecordList(), Field::Author); }
    // The count of what the list shows, at the status line's start.
    ElidingLabel& statusCounts() const;
    std::string preview() const { return window().previewView().toPlainText().toStdString(); }

    void select(const std::vector<RecordId>& ids) const { library->selectRecords(*ListOf(ids)); }
    void click(int row, Field field, int x = 8) const;
    void clickHeader(Field field) const;

    ILibraryWindow* library;
};
