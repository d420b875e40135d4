#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "addin/dialogs/bibliography/TextAttributes.h"

class QCheckBox;
class QComboBox;

// A dialog that sets the font, size, bold, italic and underline of a part of the bibliography's title.
class TextFormatDialogController : public CModalDialog {
public:
    explicit TextFormatDialogController(const TextAttributes& attributes);

    TextAttributes textAttributes() const;

private:
    bool SaveDialogData() override;

    QComboBox* m_font;
    QComboBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
};
