/*
 * A line edit whose text unlocks OK; the field lives as long as the dialog object, so noteText can
 * still be read after DoModal has returned.
 */
#include "addin/dialogs/CEditNoteDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpId = 5006;
constexpr int kFieldWidth = 440;

} // namespace

CEditNoteDlg::CEditNoteDlg() : CModalDialog("InsertNoteWindowTitle", kHelpId), m_noteField(new QLineEdit)
{
    content()->addWidget(new QLabel(qLocalString("Text of the note, as it is to appear in the text:")));
    content()->addWidget(m_noteField);
    content()->addStretch();
    m_noteField->setMinimumWidth(kFieldWidth);
    m_noteField->setFocus();
    // The field starts empty without a textChanged, so the button's first state is set by hand.
    okButton()->setEnabled(false);
    connect(m_noteField, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton()->setEnabled(!text.isEmpty()); });
}

std::wstring CEditNoteDlg::noteText() const
{
    return m_noteField->text().toStdWString();
}
