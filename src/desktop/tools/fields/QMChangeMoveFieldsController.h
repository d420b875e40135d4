#pragma once

#include "desktop/tools/fields/CChangeMoveFieldsController.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class StyledTextEntry;

// A dialog, Change and Move Fields: chooses one change of a field, or a move or copy from one field to
// another. OK stays disabled until the choice makes sense.
class QMChangeMoveFieldsController : public QDialog {
public:
    explicit QMChangeMoveFieldsController(QWidget* parent);

    bool isMove() const;
    CChangeMoveFieldsController::FieldChange change() const;
    CChangeMoveFieldsController::FieldMove move() const;

private:
    QWidget* createChangeTab();
    QWidget* createMoveTab();
    void onChangeWhere();
    void onMoveOrCopy();
    void enableOK();

    QTabWidget* m_tabs;
    QComboBox *m_changeField, *m_case, *m_from, *m_to;
    QButtonGroup *m_changeWhere, *m_moveWhere, *m_moveOrCopy;
    QCheckBox *m_spaceBefore, *m_spaceAfter, *m_dontMoveEmpty;
    StyledTextEntry* m_text;
    QPushButton* m_ok;
};

// Fills a pop-up with "Select a field..." and the fields of a list; the item's data is the field id.
void LoadFieldsIntoPopup(QComboBox& popup, std::string_view list);
// The field chosen, or None while "Select a field..." is.
Field ChosenField(const QComboBox& popup);
