#pragma once

#include "foundation/record/QMRecord.h"
#include "services/RecordId.h"

namespace OVServices {
class IDatabase;
class IRecordList;
} // namespace OVServices

namespace Quillmark {
class IParsedRecord;
}

// Moves records between the engine and QMRecord values. Failures are reported and thrown (FailOnError);
// a failed load leaves `record` as it was. For record XML text see foundation/record/RecordXml.h.

void LoadParsedRecord(const Quillmark::IParsedRecord& parsed, QMRecord& record);
// Replaces the type and every field, but never the record's number, source or dates.
void StoreParsedRecord(Quillmark::IParsedRecord& parsed, const QMRecord& record);

void LoadXML(const RecordId& id, QMRecord& record);
// As LoadXML, but a record that is no longer there is no failure: false, and `record` as it was.
bool LoadXMLIfThere(const RecordId& id, QMRecord& record);
void LoadXML(const OVServices::IRecordList& list, int index, QMRecord& record);
// Saves over the record of that id or, when the id is empty, as a new record of the database.
RecordId StoreXML(OVServices::IDatabase& database, const RecordId& id, const QMRecord& record,
                  bool updateTerms);

// The surname in the first line of a name field; empty without the engine.
std::wstring FirstAuthor(std::wstring_view text);
