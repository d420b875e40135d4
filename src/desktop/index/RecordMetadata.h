#pragma once

#include <QVariantMap>

#include <string>

class QMRecord;

// What the index knows of a record: the dictionary that its record file holds, or that the application
// gives qmindex for a record file that only names the record. Every text is a field's plain text.
QVariantMap MetadataOf(const QMRecord& record);

// The record file of a record: its metadata as a property list, byte for byte what
// `PropertyList::Write(MetadataOf(record))` gives, made straight from the fields' text, without the
// dictionary and the XML writer, wherever every text is Unicode.
std::string RecordFileOf(const QMRecord& record);
