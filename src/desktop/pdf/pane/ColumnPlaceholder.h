#pragma once

#include <QString>

class QAbstractScrollArea;

// What a column beside the pages says where it has nothing to list, drawn at its top in the placeholder's
// colour, from its paint event.
void PaintColumnPlaceholder(QAbstractScrollArea& column, const QString& text);
