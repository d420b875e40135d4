#pragma once

#include "addin/dialogs/CModalDialog.h"

class QLineEdit;

// Asks for the text of a note that is numbered along with the references.
class CEditNoteDlg : public CModalDialog {
public:
    CEditNoteDlg();

    std::wstring noteText() const;

private:
    QLineEdit* m_noteField;
};
