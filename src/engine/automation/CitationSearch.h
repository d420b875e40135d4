#pragma once

#include "citation/IServer.h"
#include "engine/automation/CitedRecord.h"

namespace Engine {

// The add-in's search. Every word of the query has to begin a word of the record, and a phrase in quotes has
// to stand in it. The text of a temporary citation finds its record; where its number leads to none, the
// words are searched for without it.
CBasePtr<WT::IRecordSet> SearchForCitations(const WT::SearchSpec& spec, const Libraries& libraries,
                                            std::span<const CitedRecord> embedded, CitationMatcher& matcher);

} // namespace Engine
