#pragma once

#include "services/FieldID.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class SubjectBibController;

// A dialog, the first step of a subject bibliography: the fields whose texts become terms, and whether names
// and other fields are split into their separate terms. OK stores the choice in the controller; Cancel
// nothing.
class QMSubjectFieldsController : public QDialog {
    Q_OBJECT

public:
    QMSubjectFieldsController(SubjectBibController& controller, QWidget* parent);

    QListWidget& table() const { return *m_table; }
    QCheckBox& listAuthorCheckbox() const { return *m_authors; }
    QCheckBox& otherFieldsCheckbox() const { return *m_others; }
    QPushButton& okButton() const { return *m_ok; }

private:
    void storeDialogData();

    SubjectBibController& m_controller;
    std::vector<Field> m_fieldVector; // By row.
    QListWidget* m_table;
    QCheckBox* m_authors;
    QCheckBox* m_others;
    QPushButton* m_ok;
};
