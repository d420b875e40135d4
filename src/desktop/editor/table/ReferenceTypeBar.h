#pragma once

#include <QComboBox>

class EditedRecord;
class QToolButton;

// The reference's type, which choosing another changes. Disabled while the reference is read-only.
class ReferenceTypePopup : public QComboBox {
public:
    // The record must outlive the popup.
    explicit ReferenceTypePopup(EditedRecord& record);

private:
    void loadReferenceTypesPopup();
    void showType();

    EditedRecord& m_record;
};

// The strip above a field table: the reference's type, and the menu that says which rows are shown.
class ReferenceTypeBar : public QWidget {
public:
    // The record must outlive the bar.
    explicit ReferenceTypeBar(EditedRecord& record);

private:
    void fillOptionsMenu();

    EditedRecord& m_record;
    QToolButton* m_options;
};
