#pragma once

#include "services/IDatabase.h"
#include "services/ReferenceTypeID.h"

#include <QString>

#include <map>
#include <vector>

struct SummaryLine {
    QString label;
    QString value;
};

// What the record summary tells of a reference: times cited, dates, fields used and groups.
std::vector<SummaryLine> RecordSummaryLines(const RecordId& id);
// What the library summary tells: its file, and counts of references, groups, types, files and terms.
std::vector<SummaryLine> LibrarySummaryLines(OVServices::IDatabase& library);

// The number after "Times Cited:" in the notes, or the text up to the line's end; empty without the label.
std::wstring TimesCited(std::wstring_view notes);
// At most five, by count, ties by the lower number.
std::vector<RefType> MostUsedTypes(const std::map<RefType, int>& counts);
// "Label value" lines, for the clipboard.
QString SummaryText(const std::vector<SummaryLine>& lines);
