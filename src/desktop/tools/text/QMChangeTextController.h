#pragma once

#include "desktop/tools/text/CChangeTextController.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class StyledTextEntry;

// A dialog, Change Text: asks what to find in which field and what to put in its place. For the reference
// type, both texts must name types, or the dialog stays open.
class QMChangeTextController : public QDialog {
public:
    explicit QMChangeTextController(QWidget* parent);

    ChangeTextRequest request() const { return m_request; }

    void accept() override;

private:
    void onChangeField();
    void enableChange();

    QComboBox* m_field;
    QLineEdit* m_find;
    StyledTextEntry* m_replacement;
    QCheckBox *m_matchCase, *m_matchWords, *m_retainCaps;
    QPushButton* m_change;
    ChangeTextRequest m_request;
};
