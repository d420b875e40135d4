#pragma once

#include "citation/FormatResult.h"
#include "citation/HotKey.h"
#include "citation/IServer.h"
#include "citation/automation/CArchive.h"

// The archive forms of the values that travel on their own. Both programs have to agree on every width
// and on the order.
namespace WT {

// SharedGroups and DisplayText don't travel, and RecNum does as a number.
void Serialize(CArchive& archive, Citation& citation);
void Serialize(CArchive& archive, FormatSpec& spec);
void Serialize(CArchive& archive, FormatResult& result);
void Serialize(CArchive& archive, RecordID& id);
void Serialize(CArchive& archive, RecordSetRow& row);
void Serialize(CArchive& archive, SearchSpec& spec);
void Serialize(CArchive& archive, Figure& figure);
void Serialize(CArchive& archive, FigureLayoutSpec& layout);
void Serialize(CArchive& archive, ImportResult& result);

} // namespace WT

namespace Quillmark {

void Serialize(CArchive& archive, WT::HotKeys& hotKeys);

} // namespace Quillmark
