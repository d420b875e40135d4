#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/store/LibraryExtension.h"
#include "services/IPdfCollection.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"

// Changes to every record of a list, which must be of one library. Each is one transaction, files included.
namespace Engine {

class Transaction;

void EditRecords(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                 const std::function<void(Transaction&, int number, RecordDraft&)>& change,
                 TermUpdate terms = TermUpdate::No);

void ConvertLinks(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                  Quillmark::LinkCounts& counts);
void ConvertFigures(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                    Quillmark::LinkCounts& counts);
void RenameAttachments(const OVServices::IRecordList& records, const Quillmark::RenameOptions& options,
                       OVServices::IProgress* progress, Quillmark::LinkCounts& counts);

} // namespace Engine
