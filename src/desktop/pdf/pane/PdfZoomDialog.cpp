#include "desktop/pdf/pane/PdfZoomDialog.h"

#include "desktop/pdf/pane/PDFDisplayController.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/FieldForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include <cmath>

namespace {

// More than the toolbar's, as far as the view goes.
constexpr int kSteps[] = {25, 50, 75, 100, 125, 150, 200, 400, 800, 1600, 2400, 3200, 6400};

constexpr int kNoteLetters = 34;

int percentOf(double scale)
{
    return static_cast<int>(std::lround(scale * 100));
}

QString percentText(int percent)
{
    return QString::number(percent) + '%';
}

} // namespace

PdfZoomDialog::PdfZoomDialog(PDFDisplayController& display, QWidget* parent)
    : QDialog(parent), m_displayController(display), m_zoom(new QComboBox), m_taken(new QLabel)
{
    setWindowTitle(qLocalString("Zoom"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    // A zoom is typed whole: completed from the list, "20" would be 200%, and Return would only complete it.
    m_zoom->setCompleter(nullptr);
    for (const int step : kSteps)
        m_zoom->addItem(percentText(step));
    // The zoom as the toolbar shows it, cut to a whole percent.
    constexpr double kRounding = 1e-3;
    const QString shown = percentText(static_cast<int>(std::floor(display.actualZoom() * 100 + kRounding)));
    m_zoom->setCurrentIndex(m_zoom->findText(shown));
    m_zoom->setEditText(shown);
    LayOutFieldForm(*this, qLocalString("&Zoom:"), m_zoom);
    // The zooms that the view shows, and what one that it doesn't comes to, before OK.
    m_taken->setObjectName("taken");
    m_taken->setWordWrap(true);
    m_taken->setFixedWidth(m_taken->fontMetrics().averageCharWidth() * kNoteLetters);
    m_taken->setMinimumHeight(m_taken->fontMetrics().lineSpacing() * 2);
    m_taken->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    static_cast<QFormLayout*>(layout())->insertRow(1, m_taken);
    connect(m_zoom, &QComboBox::editTextChanged, this, &PdfZoomDialog::showTakenZoom);
    showTakenZoom(shown);
}

void PdfZoomDialog::showTakenZoom(const QString& text)
{
    const int percent = leadingPercent(text);
    const int taken = percentOf(PdfView::acceptedScale(percent / 100.0));
    const int least = percentOf(PdfView::kMinScale), most = percentOf(PdfView::kMaxScale),
              step = percentOf(PdfView::kScaleStep);
    m_taken->setText(percent > 0 && taken != percent
                         ? qLocalString("IDS_PDF_ZOOM_TAKEN", taken, least, most, step)
                         : qLocalString("IDS_PDF_ZOOM_RANGE", least, most, step));
}

void PdfZoomDialog::run(PDFDisplayController& display, QWidget* parent)
{
    PdfZoomDialog dialog(display, parent);
    dialog.exec();
}

int PdfZoomDialog::leadingPercent(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed[digits].isDigit())
        ++digits;
    bool ok = false;
    const int percent = trimmed.left(digits).toInt(&ok);
    return ok ? percent : 0;
}

void PdfZoomDialog::accept()
{
    QDialog::accept(); // The alert of a percentage that can't be used stands alone.
    m_displayController.onPDFZoom(leadingPercent(m_zoom->currentText()));
}
