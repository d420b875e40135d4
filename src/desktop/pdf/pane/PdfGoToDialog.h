#pragma once

#include <QDialog>

class PDFDisplayController;
class QLineEdit;

// Asks for a page of the shown PDF, from 1, and goes there; a page that isn't there is ignored.
class PdfGoToDialog : public QDialog {
    Q_OBJECT

public:
    PdfGoToDialog(PDFDisplayController& display, QWidget* parent);

    static void run(PDFDisplayController& display, QWidget* parent);

private:
    void accept() override;

    PDFDisplayController& m_displayController;
    QLineEdit* m_page;
};
