/*
 * Carries out the pane's commands on its view and reports page, page count and zoom back to the
 * container. The view's page indexes start at 0 while the container and the printer count from 1,
 * and the conversions are made here. A search goes through doViewFind to a PdfFinder made on first
 * use, which answers by its finished signal; a match becomes the selection, and the next search
 * starts from the selection. Printing paints one picture per page, taken from the container's note
 * layer.
 */
#include "desktop/pdf/pane/PDFDisplayController.h"

#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/pane/PDFContainerController.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfFinder.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "widgets/alerts/QMBasicAlert.h"
#include "widgets/progress/ProgressCallback.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

PDFDisplayController::PDFDisplayController(PdfView& view, PDFContainerController& container)
    : QObject(&container), m_displayView(view), m_container(container)
{
    // The finder is built on the document it searches, so it goes when the view's document
    // changes, and doViewFind makes another when one is needed. m_searchText stays, so the same
    // text can be looked for in the next document.
    connect(&view, &PdfView::documentChanged, this, [this] {
        delete std::exchange(m_finder, nullptr);
        m_searching.clear();
    });
}

// The finder needs no delete here, being a child of this object.
PDFDisplayController::~PDFDisplayController() = default;

bool PDFDisplayController::hasDocument() const
{
    return m_displayView.document() != nullptr;
}

bool PDFDisplayController::isLastPage() const
{
    return !m_displayView.canGoToNextPage();
}

bool PDFDisplayController::isFirstPage() const
{
    return !m_displayView.canGoToPreviousPage();
}

double PDFDisplayController::actualZoom() const
{
    // Half a percent is added so that cutting the percentage to a whole number rounds it: a scale
    // of 0.667 becomes 0.672, which shows as 67 and not 66.
    return static_cast<float>(m_displayView.scaleFactor() + 0.005);
}

bool PDFDisplayController::hasSelection() const
{
    return !m_displayView.selection().isEmpty();
}

int PDFDisplayController::getCurrentPageNum() const
{
    return hasDocument() ? m_displayView.currentPage() + 1 : 0;
}

int PDFDisplayController::getPageCount() const
{
    return m_displayView.pageCount();
}

bool PDFDisplayController::isSearching() const
{
    return m_finder && m_finder->isSearching();
}

bool PDFDisplayController::setCurrentPage(int index)
{
    if (!hasDocument() || index < 0 || index >= getPageCount())
        return false;
    m_displayView.goToPage(index);
    return true;
}

void PDFDisplayController::OnViewNextPage()
{
    m_displayView.goToNextPage();
}

void PDFDisplayController::OnViewPrevPage()
{
    m_displayView.goToPreviousPage();
}

void PDFDisplayController::onPDFJumpPage(int page)
{
    // PdfGoToDialog lets 0 and numbers past the last page through, and they are dropped here. Page
    // 3 becomes index 2.
    if (page > 0 && page <= getPageCount())
        setCurrentPage(page - 1);
}

void PDFDisplayController::setZoomDisplay(double scale)
{
    m_displayView.setScaleFactor(scale);
    m_container.setZoom(scale);
    m_displayView.setFocus();
}

void PDFDisplayController::onPDFZoom(int percent)
{
    if (percent <= 0) {
        QMBasicAlert(wLocalString("Quillmark"),
                     wLocalString("Unacceptable Character\nYou can only type a number here"),
                     wLocalString("OK"));
        return;
    }
    setZoomDisplay(percent / 100.0);
}

void PDFDisplayController::rotate(int degrees)
{
    if (hasDocument())
        m_displayView.rotatePage(m_displayView.currentPage(), degrees);
}

void PDFDisplayController::onPDFPrint()
{
    PdfDocument* document = m_displayView.document();
    if (!document)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, document->pageCount());
    QPrintDialog dialog(&printer, m_displayView.window());
    if (dialog.exec() == QDialog::Accepted)
        print(printer);
}

bool PDFDisplayController::print(QPrinter& printer)
{
    PdfDocument* document = m_displayView.document();
    QPainter painter;
    if (!document || !painter.begin(&printer))
        return false;
    // The printer gives 0 where no range is set, which prints the whole document. Pages 3 to 5
    // become indexes 2 to 4, and the progress runs from 2 to 5.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last = printer.toPage() > 0 ? printer.toPage() - 1 : document->pageCount() - 1;
    // Capped at 300 dots per inch, since an image's memory grows with the square of this. Divided
    // by 72 points to the inch, 300 gives a scale of about 4.17.
    const double resolution = std::min(printer.resolution(), 300);
    // Each page is drawn off the window's thread, in the time that a page may take, as the pane draws them.
    const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
    progress->BeginProgress(first, last + 1, Common::LocalString("Printing…"));
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        // As the pages are shown, with the notes drawn over them.
        const QImage image =
            m_container.noteLayer().picture(page, document->cropBox(page), resolution / 72, progress.get());
        // Asked before the image is used, so once the answer is false nothing more is painted and
        // the whole job is aborted.
        if (!progress->UpdateProgress(page + 1)) {
            printer.abort();
            return false;
        }
        if (image.isNull() && document->isUndrawable(page)) {
            // Said where the page would be, as the pane says it.
            painter.drawText(painter.viewport().adjusted(72, 72, -72, -72),
                             Qt::AlignCenter | Qt::TextWordWrap, PdfDocument::undrawableMessage());
            continue;
        }
        const QRect area = painter.viewport();
        // The largest size of the image's shape that fits the page: 1000 by 2000 in an area of 800
        // by 1000 becomes 500 by 1000. The window maps image pixels onto that viewport. Both are
        // set back afterwards, because the next page takes its area from the viewport.
        const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
        painter.setViewport(area.x(), area.y(), size.width(), size.height());
        painter.setWindow(image.rect());
        painter.drawImage(0, 0, image);
        painter.setViewport(area);
        painter.setWindow(area);
    }
    return painter.end();
}

void PDFDisplayController::onUpdateEditCopy()
{
    m_displayView.copySelection();
}

void PDFDisplayController::onPDFFind(const QString& text)
{
    if (text.isEmpty())
        return;
    // With the remembered text gone, a search that fails says that there are no matches, not that
    // there are no more.
    if (text != m_searchText)
        m_searchText.clear();
    doViewFind(text);
}

void PDFDisplayController::doViewFind(const QString& text, bool backwards)
{
    PdfDocument* document = m_displayView.document();
    if (!document || text.isEmpty())
        return;
    if (!m_finder) {
        m_finder = new PdfFinder(m_displayView.sharedDocument(), this);
        // Connected only when the finder is made, so that a search isn't answered several times
        // over. m_searchText takes the text only on a match, which is how the message tells the
        // first failure from the end of the matches.
        connect(m_finder, &PdfFinder::finished, this, [this](const PdfSelection& match) {
            if (!match.isEmpty()) {
                m_searchText = m_searching;
                m_displayView.setSelection(match, true);
            } else {
                QMBasicAlert(
                    wLocalString("Quillmark"),
                    m_searchText.isEmpty()
                        ? wLocalString(
                              "Quillmark has finished searching the document. No matches were found.")
                        : wLocalString(
                              "Quillmark has finished searching the document. No more matches were found."),
                    wLocalString("OK"));
            }
            emit searchFinished();
        });
    }
    const PdfSelection& selection = m_displayView.selection();
    // With no selection the search starts at the beginning of the current page or, backwards, at
    // its end, for which INT_MAX stands.
    int page = std::max(0, m_displayView.currentPage()), index = backwards ? INT_MAX : 0;
    if (!selection.isEmpty()) {
        // After a match from 10 to 15, the search goes on from 15, or backwards from 10, so it
        // moves past that match.
        const PdfSelection::Range& range = backwards ? selection.ranges.front() : selection.ranges.back();
        page = range.page;
        index = backwards ? range.begin : range.end;
    }
    // Set before the search starts, because the finished handler reads it.
    m_searching = text;
    m_finder->find(text, page, index, backwards);
}

void PDFDisplayController::update_current_page()
{
    m_container.setCurrentPage(getCurrentPageNum());
    m_container.setPageCount(getPageCount());
    m_container.setZoom(actualZoom());
}
