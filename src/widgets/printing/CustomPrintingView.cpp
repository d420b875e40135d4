#include "widgets/printing/CustomPrintingView.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kDefaultMarginPoints = 72;
// From the paper's edge to the middle of a header or footer.
constexpr double kBorderTextInches = 0.5;

// Text documents measure in the screen's pixels, whatever they are drawn on.
double documentDpi()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}

QPageLayout& sharedPageLayout()
{
    static QPageLayout layout(QPrinter().pageLayout().pageSize(), QPageLayout::Portrait,
                              QMarginsF() + kDefaultMarginPoints);
    return layout;
}

// Black, whatever the palette on screen.
void draw(QPainter& painter, const QTextDocument& document, const QRectF& part, const QPointF& position)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = part;
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.save();
    painter.translate(position - part.topLeft());
    painter.setClipRect(part);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

bool CustomPrintingView::runPrintOperation(const QString& jobTitle, QWidget* parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(sharedPageLayout());
    printer.setDocName(jobTitle);
    if (QPrintDialog(&printer, parent).exec() != QDialog::Accepted)
        return false;
    const bool printed = print(printer);
    if (!printed)
        PresentError(wLocalString("“%1” could not be printed.", jobTitle), parent);
    return printed;
}

bool CustomPrintingView::print(QPagedPaintDevice& device) const
{
    const double pixelsPerPoint = documentDpi() / kPointsPerInch;
    const QSizeF paper = device.pageLayout().fullRect(QPageLayout::Point).size() * pixelsPerPoint;
    const QMarginsF margins = device.pageLayout().margins(QPageLayout::Point) * pixelsPerPoint;
    const QSizeF body = paper.shrunkBy(margins);
    const QPointF bodyOrigin(margins.left(), margins.top());
    m_document.setUseDesignMetrics(true);
    m_document.setDocumentMargin(0);
    m_document.setPageSize(body);

    QPainter painter;
    if (body.isEmpty() || !painter.begin(&device))
        return false;
    painter.scale(device.logicalDpiX() / documentDpi(), device.logicalDpiY() / documentDpi());
    painter.translate(-bodyOrigin); // The device begins inside the margins.

    const QPageRanges wanted = device.pageRanges();
    bool blank = true;
    for (int page = 1, count = m_document.pageCount(); page <= count; ++page) {
        if (!wanted.isEmpty() && !wanted.contains(page))
            continue;
        if (!std::exchange(blank, false) && !device.newPage())
            return false;
        draw(painter, m_document, QRectF(QPointF(0, (page - 1) * body.height()), body), bodyOrigin);
        if (page > 1 || !suppressFirst)
            drawPageBorder(painter, paper, margins, page);
    }
    return painter.end();
}

void CustomPrintingView::drawPageBorder(QPainter& painter, const QSizeF& paper, const QMarginsF& margins,
                                        int page) const
{
    const double top = kBorderTextInches * documentDpi();
    const double bottom = paper.height() - top;
    const struct {
        const QString& text;
        double alignment; // The share of the free width that lies to its left.
        double middle;
    } places[] = {{leftHeader, 0, top},    {centerHeader, 0.5, top},    {rightHeader, 1, top},
                  {leftFooter, 0, bottom}, {centerFooter, 0.5, bottom}, {rightFooter, 1, bottom}};

    for (const auto& place : places) {
        QString text = place.text;
        if (text.isEmpty())
            continue;
        if (const QLatin1String token(PrintViewPageNumberToken); text.contains(token))
            text.replace(text.indexOf(token), token.size(),
                         QString::number(std::max(pageStart, 1) + page - 1));
        QTextDocument line(text);
        line.setDefaultFont(m_document.defaultFont());
        line.setUseDesignMetrics(true);
        line.setDocumentMargin(0);
        const QSizeF size = line.size();
        const double free = paper.shrunkBy(margins).width() - size.width();
        draw(painter, line, QRectF({}, size),
             {margins.left() + free * place.alignment, place.middle - size.height() / 2});
    }
}

void RunPageSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(sharedPageLayout());
    if (QPageSetupDialog(&printer, parent).exec() == QDialog::Accepted)
        sharedPageLayout() = printer.pageLayout();
}
