#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class IncrementalSubjectBibliography;
class CIStreamFacilitator;
class CustomPrintingView;
class QPagedPaintDevice;
class DocumentStream;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTextDocument;
class StylePopup;
class SubjectBibController;

// The subject bibliography as it will print. It is written a term at a time while the window takes input, so
// the first page shows at once; changing the style or the layout starts it again. From here it is printed,
// previewed and saved as RTF, HTML or text, each written anew from the same terms.
class QMSubjectBibliographyController : public QDialog {
    Q_OBJECT

public:
    QMSubjectBibliographyController(SubjectBibController& controller, const QString& libraryName,
                                    QWidget* parent);
    ~QMSubjectBibliographyController() override;

    // Starts writing the text anew.
    void regenerate();
    bool isGenerating() const;
    int writtenTerms() const { return m_written; }
    // Writes the rest at once.
    void finishGenerating();
    void stopGenerating();

    QTextBrowser& textView() const { return *m_textView; }
    StylePopup& stylePopup() const { return *m_stylePopup; }

    // Into a file whose kind the chosen type decides. False when nothing was written.
    bool saveAs(const QString& path, int type);
    // With the page numbers of the settings. False when it failed, which the user has been told.
    bool printTo(QPagedPaintDevice& paper);
    void onSaveButton();
    void onPrintButton();
    void onPrintPreviewButton();
    void onLayoutButton();
    void onTermsButton();

    // Called by the Terms and Layout buttons; true when the user confirmed.
    std::function<bool()> showTerms;
    std::function<bool()> showSetup;

private:
    void generateSome();
    void withPrinting(const std::function<void(const CustomPrintingView&)>& use);
    void onStyleChanged();

    SubjectBibController& m_controller;
    StylePopup* m_stylePopup;
    QTextBrowser* m_textView;
    QProgressBar* m_progress;
    QPushButton* m_stop;
    QTimer* m_timer;
    std::unique_ptr<IncrementalSubjectBibliography> m_run;
    std::unique_ptr<QTextDocument> m_document;  // What is written.
    std::unique_ptr<QTextDocument> m_firstPage; // What shows while it is written.
    std::unique_ptr<DocumentStream> m_stream;
    std::unique_ptr<CIStreamFacilitator> m_facilitator;
    int m_written = 0;
};
