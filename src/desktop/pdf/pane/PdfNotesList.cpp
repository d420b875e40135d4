/*
 * Paints the placeholder instead of the list while there is no model or no row, provided a text is
 * set.
 */
#include "desktop/pdf/pane/PdfNotesList.h"

#include "desktop/pdf/pane/ColumnPlaceholder.h"

void PdfNotesList::setPlaceholderText(const QString& text)
{
    // Stores the new text and compares the old one, so an unchanged text costs no repaint.
    if (std::exchange(m_placeholder, text) != text)
        viewport()->update();
}

void PdfNotesList::paintEvent(QPaintEvent* event)
{
    if (m_placeholder.isEmpty() || (model() && model()->rowCount(rootIndex()) > 0))
        return QListView::paintEvent(event);
    PaintColumnPlaceholder(*this, m_placeholder);
}
