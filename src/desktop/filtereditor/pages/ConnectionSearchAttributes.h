#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"

#include <QPointer>

class QMEditableTable;
class TextRows;

// The fields that the user can search in the online database, with the Bib-1 attributes of each.
class ConnectionSearchAttributes : public EditorPage {
public:
    ConnectionSearchAttributes();

    void LoadData(FilterEditorDocument& document) override;
    void StoreData(FilterEditorDocument& document) override;

    QMEditableTable& table() const { return *m_tableSearchAttributes; }

private:
    QPointer<FilterEditorDocument> m_pDoc;
    QMEditableTable* m_tableSearchAttributes;
    TextRows* m_rows;
};
