#pragma once

#include "desktop/filtereditor/document/FilterEditorDocument.h"

// A connection file opened for editing: a filter with the settings of its server.
class ConnectionEditorDocument : public FilterEditorDocument {
    Q_OBJECT

public:
    using FilterEditorDocument::FilterEditorDocument;

    bool hasFullName() const override { return false; }

    // The records of that syntax are MARC, unless it is "SUTRS": the filter's MARC delimiter follows at once.
    void useRecordSyntax(const QString& syntax);
};
