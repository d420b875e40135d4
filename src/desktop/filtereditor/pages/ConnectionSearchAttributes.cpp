/*
 * Shows the document's search attributes as a seven-column table that can be edited. LoadData
 * turns the document into rows through SearchAttributeRows, and StoreData hands the rows back the
 * same way and refreshes the table if storing altered them. An edit in the rows marks the document
 * edited at once, but its content reaches the document only in StoreData.
 */
#include "desktop/filtereditor/pages/ConnectionSearchAttributes.h"

#include "desktop/filtereditor/pages/SearchAttributeRows.h"
#include "desktop/filtereditor/pages/TextRows.h"
#include "foundation/strings/LocalString.h"
#include "widgets/tables/QMEditableTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

ConnectionSearchAttributes::ConnectionSearchAttributes()
    : m_tableSearchAttributes(new QMEditableTable("ConnectionSearchAttributes")),
      m_rows(new TextRows({qLocalString("Field"), qLocalString("Use"), qLocalString("Relation"),
                           qLocalString("Position"), qLocalString("Structure"), qLocalString("Truncation"),
                           qLocalString("Completeness")},
                          {0, 1, 2, 3, 4, 5, 6}, this))
{
    ShowRowsIn(*m_tableSearchAttributes, *m_rows);
    m_tableSearchAttributes->setOpensRowOnReturn(true);
    // The attributes take the room of their titles, the field's name the rest.
    QHeaderView& header = *m_tableSearchAttributes->horizontalHeader();
    header.setStretchLastSection(false);
    // This call sets the mode of all columns, so the stretch of the first one has to come after
    // it.
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
    header.setSectionResizeMode(0, QHeaderView::Stretch);
    connect(m_rows, &TextRows::edited, this, [this] {
        if (m_pDoc)
            m_pDoc->setDocumentEdited(true);
    });
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(qLocalString("IDS_SEARCH_ATTRIBUTES_NOTE"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(m_tableSearchAttributes);
}

void ConnectionSearchAttributes::LoadData(FilterEditorDocument& document)
{
    m_pDoc = &document;
    m_rows->setRows(SearchAttributeRows::Load(document));
}

void ConnectionSearchAttributes::StoreData(FilterEditorDocument& document)
{
    // An editor still open on the current cell holds text that the rows lack. Taking its focus
    // away commits that text, so this comes before the rows are read.
    if (QWidget* editor = m_tableSearchAttributes->indexWidget(m_tableSearchAttributes->currentIndex()))
        editor->clearFocus();
    // Store works on a copy, which it may change. The table is refilled only when the copy then
    // differs, so an ordinary store leaves the table as it is.
    std::vector<QStringList> rows = m_rows->rows();
    SearchAttributeRows::Store(document, rows);
    if (rows != m_rows->rows())
        m_rows->setRows(std::move(rows));
}
