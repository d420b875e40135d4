#pragma once

#include "services/FieldID.h"

class EditedRecord;
class QWidget;

// What lies under the title of a row: shows one field of the edited record, and edits it there.
class FieldView {
public:
    FieldView(EditedRecord& record, Field field) : m_record(record), m_field(field) {}
    virtual ~FieldView() = default;

    Field fieldID() const { return m_field; }

    virtual QWidget& widget() = 0;
    // Shows the field as it now is. `anew` when it is another record's, or has been reverted.
    virtual void reload(bool anew) = 0;
    virtual void showReadOnly(bool) {}
    virtual void selectContents(bool /*all or nothing*/) {}

protected:
    EditedRecord& m_record;
    const Field m_field;
};
