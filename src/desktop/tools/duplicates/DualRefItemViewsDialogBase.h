#pragma once

#include "desktop/editor/model/EditedRecord.h"

#include <QDialog>

class QLabel;
class QMRefItemTable;
class QBoxLayout;

// Two references side by side, each in a field table of its own with its own attachments and figure, in the
// same order of fields; the tables scroll together and mark the fields in which the references differ.
class DualRefItemViewsDialogBase : public QDialog {
public:
    enum Side { Left = 0, Right = 1 };

    // The ids are those of the left and the right reference.
    DualRefItemViewsDialogBase(const RecordId& left, const RecordId& right, std::vector<Field> differences,
                               QWidget* parent);

    EditedRecord& record(Side side) { return *m_records[side]; }
    QMRefItemTable& table(Side side) { return *m_tables[side]; }

    // Saves the edits of one side. False, having said so, when that reference is empty.
    bool keep(Side side);

    // "{Smith, 2001 #12}" less its delimiters.
    static QString citationHeader(const RecordId& id);
    static QString referenceTypeName(const QMRecord& record);
    static QString timestamps(const QMRecord& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A column of labels above each table, which the dialog fills.
    QBoxLayout& header(Side side) { return *m_headers[side]; }
    QLayout& tablesLayout() { return *m_layout; }
    void markDifferences();

private:
    void alignRows();

    std::unique_ptr<EditedRecord> m_records[2];
    QMRefItemTable* m_tables[2];
    QBoxLayout* m_headers[2];
    QLayout* m_layout;
    std::vector<Field> m_differences;
};
