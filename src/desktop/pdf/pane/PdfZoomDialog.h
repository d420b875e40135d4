#pragma once

#include <QDialog>

class PDFDisplayController;
class QComboBox;
class QLabel;

// Asks for the zoom of the shown PDF as a percentage, from steps or typed, and zooms to it.
class PdfZoomDialog : public QDialog {
    Q_OBJECT

public:
    PdfZoomDialog(PDFDisplayController& display, QWidget* parent);

    static void run(PDFDisplayController& display, QWidget* parent);

    // The percentage that a text such as "150%" begins with; 0 for none.
    static int leadingPercent(const QString& text);

private:
    void accept() override;
    void showTakenZoom(const QString& text);

    PDFDisplayController& m_displayController;
    QComboBox* m_zoom;
    QLabel* m_taken;
};
