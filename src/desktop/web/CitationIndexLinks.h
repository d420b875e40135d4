#pragma once

#include "foundation/record/QMRecord.h"

#include <vector>

// The pages of the citation index on the links gateway: a reference's full record, its related records, and
// a citation report over several. PubMed references without an accession join a report as MEDLINE entries.
enum class CitationIndexLink { SourceRecord, RelatedRecords, CitationReport };

// Empty when none of the records can be linked. The identifiers are encoded for the address.
std::wstring CitationIndexAddress(CitationIndexLink link, const std::vector<QMRecord>& records);
