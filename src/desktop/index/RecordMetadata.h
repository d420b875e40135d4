#pragma once

#include <QVariantMap>

class QMRecord;

// What the index knows of a record: the dictionary that its record file holds, or that the application
// gives qmindex for a record file that only names the record. Every text is a field's plain text.
QVariantMap MetadataOf(const QMRecord& record);
