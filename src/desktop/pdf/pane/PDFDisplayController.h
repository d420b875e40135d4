#pragma once

#include "desktop/pdf/view/PdfView.h"

#include <QObject>
#include <QString>

class PDFContainerController;
class PdfFinder;
class PdfView;
class QPrinter;

// Between the pane and its view: answers what the pane's commands need to know, and pages, zooms, turns,
// finds and prints. Zoom is a scale here (1 is 100%), pages are counted from 1 for the toolbar.
class PDFDisplayController : public QObject {
    Q_OBJECT

public:
    PDFDisplayController(PdfView& view, PDFContainerController& container);
    ~PDFDisplayController() override;

    PdfView& view() const { return m_displayView; }

    bool hasDocument() const;
    bool isLastPage() const;
    bool isFirstPage() const;
    double actualZoom() const;
    bool zoomSmallestIncrement() const { return actualZoom() <= PdfView::kMinScale + 0.01; }
    bool zoomLargestIncrement() const { return actualZoom() >= 20; }
    bool hasMatches() const { return hasDocument() && !m_searchText.isEmpty(); }
    bool hasSelection() const;
    int getCurrentPageNum() const;
    int getPageCount() const;
    const QString& searchString() const { return m_searchText; }
    bool isSearching() const;

    // False for a page that isn't there.
    bool setCurrentPage(int index);
    void OnViewNextPage();
    void OnViewPrevPage();
    // Pages from 1; others are ignored.
    void onPDFJumpPage(int page);
    void setZoomDisplay(double scale);
    // A percentage; none that is not above 0.
    void onPDFZoom(int percent);
    void onViewRotatePagesClockwise() { rotate(90); }
    void onViewRotatePagesCounterClockwise() { rotate(-90); }
    // Asks for the printer, then prints.
    void onPDFPrint();
    // The pages the printer is set to, as they are shown; false when it can't be printed on.
    bool print(QPrinter& printer);
    void onUpdateEditCopy();

    // From the selection on. A match becomes the selection; the end of the document is told.
    void doViewFind(const QString& text, bool backwards = false);
    // From the find field: another text forgets the one remembered.
    void onPDFFind(const QString& text);
    void onViewFindNext() { doViewFind(m_searchText); }
    void onViewFindPrevious() { doViewFind(m_searchText, true); }

    void update_current_page();

signals:
    // A search has ended, with a match or the message.
    void searchFinished();

private:
    void rotate(int degrees);
    void finder();

    PdfView& m_displayView;
    PDFContainerController& m_container;
    QString m_searchText;
    QString m_searching;
    PdfFinder* m_finder = nullptr;
};
