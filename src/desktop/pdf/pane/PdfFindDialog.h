#pragma once

#include <QDialog>

#include <optional>

class PDFDisplayController;
class QLineEdit;
class QPushButton;

// Steps through the matches of a text, forwards and backwards, until it is closed.
class PdfFindDialog : public QDialog {
    Q_OBJECT

public:
    PdfFindDialog(PDFDisplayController& display, QWidget* parent);

    // The text it had when closed, for the toolbar's find field.
    static std::optional<QString> run(PDFDisplayController& display, QWidget* parent);
    QString getSearchFieldStringValue() const;

private:
    void textDidChange();

    PDFDisplayController& m_displayController;
    QLineEdit* m_searchField;
    QPushButton* m_nextButton;
    QPushButton* m_prevButton;
};
