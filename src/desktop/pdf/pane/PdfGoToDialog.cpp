/*
 * Asks for a page number in a modal dialog, starting from the current page, and passes it to
 * PDFDisplayController::onPDFJumpPage, which does the range check. Only accept jumps, so
 * dismissing the dialog leaves the page as it was.
 */
#include "desktop/pdf/pane/PdfGoToDialog.h"

#include "desktop/pdf/pane/PDFDisplayController.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "widgets/forms/FieldForm.h"

#include <QIntValidator>
#include <QLineEdit>

#include <limits>

namespace {

constexpr int kFieldCharacters = 8;

} // namespace

PdfGoToDialog::PdfGoToDialog(PDFDisplayController& display, QWidget* parent)
    : QDialog(parent), m_displayController(display), m_page(new QLineEdit)
{
    setWindowTitle(qLocalString("Go to Page"));
    m_page->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_page));
    m_page->setMinimumWidth(m_page->fontMetrics().averageCharWidth() * kFieldCharacters);
    m_page->setText(QString::number(display.getCurrentPageNum()));
    m_page->selectAll();
    LayOutFieldForm(*this, qLocalString("&Page (of %1):", countText(display.getPageCount())), m_page);
}

void PdfGoToDialog::run(PDFDisplayController& display, QWidget* parent)
{
    PdfGoToDialog dialog(display, parent);
    dialog.exec();
}

void PdfGoToDialog::accept()
{
    // An empty field reads as 0, which onPDFJumpPage ignores. The dialog closes whether or not the
    // page exists.
    m_displayController.onPDFJumpPage(m_page->text().toInt());
    QDialog::accept();
}
