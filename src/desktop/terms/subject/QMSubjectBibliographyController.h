#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class CProgressiveDS;
class CustomPrintingView;
class QPagedPaintDevice;
class QTextBrowser;
class StylePopup;
class SubjectBibController;
class SubjectBibliographyPages;
class SubjectBibliographyView;

// A dialog that shows the subject bibliography as it will print. Only the pages in view are formatted, so the
// whole of it can be scrolled through as soon as the terms are gathered; changing the style or the layout
// starts it again. From here it is printed, previewed and saved as RTF, HTML or text, each written anew from
// the same terms, a few at a time.
class QMSubjectBibliographyController : public QDialog {
    Q_OBJECT

public:
    QMSubjectBibliographyController(SubjectBibController& controller, const QString& libraryName,
                                    QWidget* parent);
    ~QMSubjectBibliographyController() override;

    // Shows the text anew, from its start.
    void regenerate();

    SubjectBibliographyView& view() const { return *m_view; }
    QTextBrowser& textView() const;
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
    void withPrinting(const std::function<void(const CustomPrintingView&)>& use);
    // The whole text, a few terms at a step, with progress and Cancel.
    void withWholeText(const std::function<void(CProgressiveDS&)>& use);
    void onStyleChanged(int index);

    SubjectBibController& m_controller;
    StylePopup* m_stylePopup;
    SubjectBibliographyView* m_view;
    std::unique_ptr<SubjectBibliographyPages> m_pages;
};
