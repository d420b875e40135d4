/*
 * Lets the user edit a set of text attributes that may be partly mixed. The constructor puts them
 * into the controls, SaveDialogData refuses a size that can't be used, and textAttributes reads
 * the controls afresh at each call.
 */
#include "addin/dialogs/bibliography/TextFormatDialogController.h"

#include "addin/dialogs/bibliography/FontControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace {

constexpr int kHelpId = 5010;

// Setting a partial state also makes the box tristate; one that starts checked or unchecked offers
// just those two.
QCheckBox* checkBox(std::string_view title, Qt::CheckState state)
{
    auto* const box = new QCheckBox(qLocalString(title));
    box->setCheckState(state); // A mixed one can be left so.
    return box;
}

} // namespace

TextFormatDialogController::TextFormatDialogController(const TextAttributes& attributes)
    : CModalDialog("%@ Text Format", kHelpId),
      m_font(new QComboBox),
      m_size(new QComboBox),
      m_bold(checkBox("&Bold", attributes.bold)),
      m_italic(checkBox("&Italic", attributes.italic)),
      m_underline(checkBox("&Underline", attributes.underline))
{
    InitFontPopUpButton(*m_font, attributes.fontName);
    InitFontSizesComboBox(*m_size, attributes.fontSize);
    auto* const form = new QFormLayout;
    content()->addLayout(form);
    form->addRow(qLocalString("&Font:"), m_font);
    form->addRow(qLocalString("&Size:"), m_size);
    form->addRow(qLocalString("Style:"), m_bold);
    form->addRow(QString(), m_italic);
    form->addRow(QString(), m_underline);
}

bool TextFormatDialogController::SaveDialogData()
{
    if (IsFontSizeValid(*m_size))
        return true;
    m_size->setFocus();
    return false;
}

TextAttributes TextFormatDialogController::textAttributes() const
{
    // The font is taken from the item's data because the item for mixed fonts shows a label but
    // holds an empty name. An empty size converts to 0, which again means mixed.
    return {m_font->currentData().toString(), m_size->currentText().toInt(), m_bold->checkState(),
            m_italic->checkState(), m_underline->checkState()};
}
