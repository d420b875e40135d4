#pragma once

#include "foundation/text/CStyledString.h"

#include <QTextEdit>

// Shows a record's fields, each on a line of its own behind its label in bold.
class RecordPreview : public QTextEdit {
public:
    RecordPreview();

    // Labels and values by turns, as a server gives them.
    void display(const std::vector<CStyledString>& parts);
};
