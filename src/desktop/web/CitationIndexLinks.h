#pragma once

#include "foundation/record/QMRecord.h"

#include <vector>

// The pages of the citation index on the links gateway: a reference's full record, its related records, and
// a citation report over several. PubMed references without an accession join a report as MEDLINE entries.
enum class CitationIndexLink { SourceRecord, RelatedRecords, CitationReport };

// Whether the record has an accession of the citation index (CXS, CIX or CIXP).
bool HasCitationIndexAccession(const QMRecord& record);
// Empty when none of the records can be linked. The identifiers are encoded for the address.
std::wstring CitationIndexAddress(CitationIndexLink link, const std::vector<QMRecord>& records);
