#pragma once

#include <QWidget>

class EditedRecord;
class QComboBox;
class QToolButton;

// The strip above a field table: the reference's type, and the menu that says which rows are shown.
class ReferenceTypeBar : public QWidget {
public:
    // The record must outlive the bar.
    explicit ReferenceTypeBar(EditedRecord& record);

private:
    void fillOptionsMenu();
    void loadReferenceTypesPopup();
    void showType();
    void showState();

    EditedRecord& m_record;
    QComboBox* m_types;
    QToolButton* m_options;
};
