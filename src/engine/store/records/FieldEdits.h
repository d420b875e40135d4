#pragma once

#include "foundation/text/CStyledString.h"
#include "services/IDatabaseExtension.h"

// The changes of Change Text and Change/Move/Copy Fields. Each runs over a list of one library as one
// transaction, and stores only the records that it changes.
namespace Engine {

using Quillmark::IDatabaseExtension;

// Replaces each match in the text; answers how many there were.
int ReplaceMatches(CStyledString& text, const IDatabaseExtension::Replacement& how);
// The same, with the replacement made from `how` already.
int ReplaceMatches(CStyledString& text, const IDatabaseExtension::Replacement& how,
                   const CStyledString& replacement);

int ChangeField(const OVServices::IRecordList& records, const IDatabaseExtension::FieldChange& change,
                OVServices::IProgress* progress);
int MoveField(const OVServices::IRecordList& records, const IDatabaseExtension::FieldMove& move,
              OVServices::IProgress* progress);
// In the given fields, or in every field but those when `excluding` is set.
std::int64_t ReplaceText(const OVServices::IRecordList& records, std::span<const Field> fields,
                         bool excluding, const IDatabaseExtension::Replacement& how,
                         OVServices::IProgress* progress);
std::int64_t ChangeType(const OVServices::IRecordList& records, RefType from, RefType to,
                        OVServices::IProgress* progress);

} // namespace Engine
