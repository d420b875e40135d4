#pragma once

#include "foundation/text/CStyledString.h"
#include "services/FieldID.h"

#include <QObject>

class EditedRecord;

// Undo and Redo for the view of the figure or the attachments. The history ends when the record is saved or
// reverted, since the files that it names may go then.
class FileFieldHistory : public QObject {
public:
    // Owned by the view.
    FileFieldHistory(QWidget& view, EditedRecord& record, Field field);

private:
    using Values = std::vector<CStyledString>;

    void travel(Values& from, Values& to);

    EditedRecord& m_record;
    Field m_field;
    Values m_undo;
    Values m_redo;
    bool m_isTravelling = false;
};
