#pragma once

#include "citation/QueryTerms.h"
#include "citation/RecordKey.h"

// A record that a document carries in a citation. One whose XML is damaged has no texts and no keys.
struct CEmbeddedLibraryRecord {
    explicit CEmbeddedLibraryRecord(std::wstring recordXml);

    // Whether every term is a word, or with a final "*" begins one, in some field.
    bool Matches(const std::vector<WT::QueryWord>& terms) const;

    std::wstring xml;
    std::wstring firstAuthor, year, title, referenceType;
    WT::RecordKeys keys;
};

// In lower case, without leading blanks and without a leading article.
std::wstring MakeSortKey(std::wstring_view text);
