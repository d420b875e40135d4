#pragma once

#include "foundation/record/QMRecord.h"

#include <string>
#include <string_view>

// Record XML: the form in which records are exported, copied, sent to servers and embedded in documents.
// RecordXmlReader reads texts of many records.
//
// The record's library is its "QM" foreign key, which stands for the fields SourceLibraryId and
// SourceRecordNumber and whose timestamp is the date added.

namespace RecordXml {
inline constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" ?>)";
// An export is the declaration, the opening, the records and the closing.
inline constexpr std::string_view kExportOpening = "<xml><records>";
inline constexpr std::string_view kExportClosing = "</records></xml>";
} // namespace RecordXml

// Appends one <record> element. Characters that XML can't carry become blanks.
void AppendRecordXml(std::string& xml, const QMRecord& record);
// The record as a document of its own: declaration, <records>, one <record>.
std::string RecordXmlDocument(const QMRecord& record);
// The part of a document from its first <record> to its last </record>; empty when it has none.
std::string_view RecordElementsOf(std::string_view document);

// Reads the first record of a text, bare or wrapped. False when the text is malformed or has no record;
// `record` then holds what came before the error.
[[nodiscard]] bool LoadXML(std::string_view xml, QMRecord& record);
