/*
 * Builds the pane's toolbar and keeps its fields in step with the shown PDF. The setters with Auto
 * in their names are for changes that come from the pages: they leave a field alone while the user
 * is typing in it, where the plain setters overwrite it. A choice in the paperclip menu goes to
 * the container by its index, and updatePaperclipMenu later reads the shown PDF back from the
 * container to set the ticks.
 */
#include "desktop/pdf/pane/PDFToolbarController.h"

#include "desktop/pdf/pane/PDFContainerController.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

PDFToolbarController::PDFToolbarController(QToolBar& toolbar, PDFContainerController& parent, QAction& save)
    : QObject(&parent),
      m_parent(parent),
      m_zoomMenu(new QComboBox),
      m_jumpPage(new QLineEdit),
      m_endPage(new QLabel),
      m_findTerm(new QLineEdit),
      m_paperClip(new QToolButton),
      m_paperClipMenu(new QMenu(m_paperClip))
{
    m_paperClip->setObjectName("paperclip");
    m_paperClip->setIcon(LoadIcon("mail-attachment"));
    m_paperClip->setToolTip(qLocalString("PDFs of this reference"));
    m_paperClip->setPopupMode(QToolButton::InstantPopup);
    m_paperClip->setMenu(m_paperClipMenu);
    toolbar.addWidget(m_paperClip);
    toolbar.addAction(&save);

    m_jumpPage->setValidator(new QIntValidator(0, 1'000'000, m_jumpPage));
    m_jumpPage->setAlignment(Qt::AlignRight);
    m_jumpPage->setMaximumWidth(m_jumpPage->fontMetrics().horizontalAdvance("000000") + 12);
    m_jumpPage->setToolTip(qLocalString("Go to page"));
    m_endPage->setContentsMargins(4, 0, 8, 0);
    setEndPage(0);
    toolbar.addWidget(m_jumpPage);
    toolbar.addWidget(m_endPage);

    m_zoomMenu->setEditable(true);
    // A typed zoom such as 110% is not added to the list of steps. The combo box has to be
    // editable before its completer can be set, so setEditable comes first.
    m_zoomMenu->setInsertPolicy(QComboBox::NoInsert);
    // A zoom is typed whole: completed from the list, "20" would go to 200%.
    m_zoomMenu->setCompleter(nullptr);
    for (const int step : kZoomSteps)
        m_zoomMenu->addItem(QString::asprintf("%d%%", step), step);
    m_zoomMenu->setCurrentIndex(0);
    m_zoomMenu->setMinimumContentsLength(6);
    m_zoomMenu->setToolTip(qLocalString("Zoom"));
    toolbar.addWidget(m_zoomMenu);

    m_findTerm->setPlaceholderText(qLocalString("Find in PDF"));
    m_findTerm->setClearButtonEnabled(true);
    m_findTerm->setMinimumWidth(m_findTerm->fontMetrics().averageCharWidth() * 10);
    // Takes up the spare width, which pushes the find field to the far end.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar.addWidget(spacer);
    toolbar.addWidget(m_findTerm);
}

void PDFToolbarController::setZoom(double percent)
{
    // The percentage is cut, not rounded: 150.5 shows as 150%. A zoom that is no step, such as
    // 110%, gives index -1, which empties the field, so the text has to be set after the index.
    const QString text = QString::asprintf("%d%%", int(percent));
    m_zoomMenu->setCurrentIndex(m_zoomMenu->findText(text));
    m_zoomMenu->setEditText(text);
}

void PDFToolbarController::setAutoZoom(double percent)
{
    if (!m_zoomMenu->lineEdit()->hasFocus())
        setZoom(percent);
}

double PDFToolbarController::nextZoom(double percent)
{
    // The first step above the zoom: 100 and 110 both go to 125, and from 2000 on it stays at
    // 2000.
    for (const int step : kZoomSteps) {
        if (step > percent)
            return step;
    }
    return std::end(kZoomSteps)[-1];
}

double PDFToolbarController::prevZoom(double percent)
{
    for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step) {
        // The margin of 1 keeps a zoom a little above its step from going back to that step: 100.5
        // goes to 75, where a plain comparison would answer 100 and seem to do nothing.
        if (*step < percent - 1)
            return *step;
    }
    return kZoomSteps[0];
}

void PDFToolbarController::setCurrentPage(int page)
{
    m_jumpPage->setText(QString::number(page));
}

void PDFToolbarController::setAutoCurrentPage(int page)
{
    if (!m_jumpPage->hasFocus())
        setCurrentPage(page);
}

void PDFToolbarController::setEndPage(int count)
{
    m_endPage->setText(QString::asprintf("/ %d", count));
}

void PDFToolbarController::setFindTermStringValue(const QString& text)
{
    m_findTerm->setText(text);
}

QString PDFToolbarController::findTerm() const
{
    return m_findTerm->text();
}

// Replaces the PDFs' entries and leaves those before kFirstPdfItem. These must already be in the
// menu, because a PDF's place is counted from there: index 2 is action 6.
void PDFToolbarController::buildPaperclipMenu(const QStringList& names, const QStringList& paths)
{
    QList<QAction*> actions = m_paperClipMenu->actions();
    for (int index = int(actions.size()) - 1; index >= kFirstPdfItem; --index)
        delete actions[index];
    for (int index = 0; index < names.size(); ++index) {
        // A single & in a menu marks a shortcut, so "A & B" is passed as "A && B" to show as
        // written.
        QAction* item = m_paperClipMenu->addAction(QString(names[index]).replace('&', "&&"));
        item->setCheckable(true);
        item->setToolTip(paths.value(index));
        connect(item, &QAction::triggered, this, [this, index] { OnDisplayPDF(index); });
    }
    m_paperClipMenu->setToolTipsVisible(true);
    // Read again, since the earlier list still holds the deleted actions.
    actions = m_paperClipMenu->actions();
    if (actions.size() > kFirstPdfItem)
        actions[kFirstPdfItem]->setChecked(true);
}

void PDFToolbarController::updatePaperclipMenu()
{
    const QList<QAction*> actions = m_paperClipMenu->actions();
    const int shown = m_parent.currentDocIdx();
    // With no current document the ticks stay as they are.
    if (actions.size() <= kFirstPdfItem || !m_parent.currentDoc())
        return;
    for (int index = kFirstPdfItem; index < actions.size(); ++index)
        actions[index]->setChecked(index - kFirstPdfItem == shown);
}

void PDFToolbarController::OnDisplayPDF(int index)
{
    m_parent.selectPDFItem(index);
    const QList<QAction*> actions = m_paperClipMenu->actions();
    // Clicking a checkable entry toggles it, so choosing the PDF already shown would take its tick
    // away; it is put back here. The other ticks are left to updatePaperclipMenu.
    if (kFirstPdfItem + index < actions.size())
        actions[kFirstPdfItem + index]->setChecked(true);
}
