#pragma once

#include "desktop/shell/controllers/CGeneralController.h"
#include "services/FieldID.h"

class QMLibraryView;
struct ReferenceRow;

// Changes read status and rating from the reference list: by a click in their columns, or by command.
class ReadAndRatingEdits : public Controller::CGeneralController {
public:
    ReadAndRatingEdits(ILibraryWindow& library, QMLibraryView& view);

private:
    bool handleMouseEventInGrid(int row, Field field, int x);
    void setSelected(Field field, std::string_view value);
    bool canChangeSelected() const;
    // Null unless exactly one row is selected.
    const ReferenceRow* onlySelectedRow() const;

    ILibraryWindow& m_library;
    QMLibraryView& m_view;
};
