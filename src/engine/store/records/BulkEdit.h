#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/store/LibraryExtension.h"
#include "engine/store/records/PendingEdit.h"
#include "services/IPdfCollection.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"

// Changes to every record of a list, which must be of one library. Each is one transaction, files included.
namespace Engine {

class Transaction;

// Where a change waits for the disk: in its commit, or after it on a thread of its own while the progress
// serves the window. Only a change that deletes no file once committed may wait aside, as the file would go
// before the disk has the change.
enum class DiskWait { InCommit, Aside };

// `title` is the key of what the progress says meanwhile.
void EditRecords(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                 const std::function<void(Transaction&, int number, RecordDraft&)>& change,
                 TermUpdate terms = TermUpdate::No, DiskWait wait = DiskWait::InCommit,
                 const char* title = "IDS_ENGINE_CHANGING");

// As EditRecords, for a change that sets what it sets (PendingEdit) in no field of links and in no term:
// stored aside where the library may change so (Library::canChangeAside) and the records are many enough,
// and then its listeners hear of it at once, as of a change of all of them. False, with nothing done, where
// it isn't. `fields` are those that it sets, with ReferenceType for the type.
bool EditRecordsAside(const OVServices::IRecordList& records, const PendingEdit::Change& change,
                      std::vector<Field> fields);

void ConvertLinks(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                  Quillmark::LinkCounts& counts);
void ConvertFigures(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                    Quillmark::LinkCounts& counts);
void RenameAttachments(const OVServices::IRecordList& records, const Quillmark::RenameOptions& options,
                       OVServices::IProgress* progress, Quillmark::LinkCounts& counts);

} // namespace Engine
