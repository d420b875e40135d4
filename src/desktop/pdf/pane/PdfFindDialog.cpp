/*
 * A modal dialog that hands its text to PDFDisplayController::doViewFind, forwards or backwards,
 * and stays open between searches. It starts with the text last matched, and run returns whatever
 * the field holds at the end, so the caller can carry it on.
 */
#include "desktop/pdf/pane/PdfFindDialog.h"

#include "desktop/pdf/pane/PDFDisplayController.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/DefaultButton.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PdfFindDialog::PdfFindDialog(PDFDisplayController& display, QWidget* parent)
    : QDialog(parent),
      m_displayController(display),
      m_searchField(new QLineEdit),
      m_nextButton(new QPushButton(qLocalString("&Next"))),
      m_prevButton(new QPushButton(qLocalString("&Previous")))
{
    setWindowTitle(qLocalString("Find in PDF"));
    auto* form = new QFormLayout;
    m_searchField->setMinimumWidth(m_searchField->fontMetrics().averageCharWidth() * 44);
    form->addRow(qLocalString("F&ind:"), m_searchField);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The action role keeps the dialog open after a click; only Close, through rejected, ends it.
    buttons->addButton(m_prevButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_nextButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Makes Next the default button, so it is the one set apart from Previous.
    MakeDefaultButton(*m_nextButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_searchField, &QLineEdit::textChanged, this, &PdfFindDialog::textDidChange);
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (!getSearchFieldStringValue().isEmpty())
            m_displayController.doViewFind(getSearchFieldStringValue());
    });
    connect(m_prevButton, &QPushButton::clicked, this, [this] {
        if (!getSearchFieldStringValue().isEmpty())
            m_displayController.doViewFind(getSearchFieldStringValue(), true);
    });
    m_searchField->setText(display.searchString());
    m_searchField->selectAll();
    // Called directly as well, because setting an empty text on an empty field emits no
    // textChanged, and the buttons would stay enabled.
    textDidChange();
}

std::optional<QString> PdfFindDialog::run(PDFDisplayController& display, QWidget* parent)
{
    PdfFindDialog dialog(display, parent);
    // Blocks until the dialog is closed. The text is returned however that happens, so the result
    // always holds a value, which may be an empty string.
    dialog.exec();
    return dialog.getSearchFieldStringValue();
}

QString PdfFindDialog::getSearchFieldStringValue() const
{
    return m_searchField->text();
}

void PdfFindDialog::textDidChange()
{
    const bool hasText = !m_searchField->text().isEmpty();
    m_nextButton->setEnabled(hasText);
    m_prevButton->setEnabled(hasText);
}
